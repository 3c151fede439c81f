// A Gaussian blur as three second-order recursions (Charalampidis, "Recursive
// implementation of the Gaussian filter using truncated cosine functions", 2016): each
// output costs the same whatever the sigma, and a column's recursion runs down the image
// row by row, so a blur needs only the rows within its radius.
//
// For every k, y_k[n] = n2[k] * (in[n - radius - 1] + in[n + radius - 1])
//                       - d1[k] * y_k[n - 1] - y_k[n - 2],
// started at n = 1 - radius with everything before at zero, samples outside the signal
// counted as zero; the blurred sample n is y_0[n] + (y_1[n] + y_2[n]).
#pragma once

namespace pixmorph {

struct RecursiveGaussian {
  int radius = 0;
  float n2[3] = {};
  float d1[3] = {};
  // The same recursions unrolled over a block of four outputs, for the blur across a
  // row: y_k of the block's output l is the sum over j <= l of inputs[k][l - j] times
  // the block's input sum j, plus beforePrevious[k][l] * y_k[n - 2] plus
  // previous[k][l] * y_k[n - 1], n being the block's first output.
  float inputs[3][4] = {};
  float previous[3][4] = {};
  float beforePrevious[3][4] = {};

  static RecursiveGaussian withSigma(double sigma);
};

}  // namespace pixmorph
