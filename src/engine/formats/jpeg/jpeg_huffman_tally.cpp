#include "formats/jpeg/jpeg_huffman_tally.h"

#include <jpegint.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Exported by libjpeg (declared in a header it does not install): builds the table
// JPEG's Annex K gives for these counts, which it clobbers.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace pixmorph {
namespace {

// Largest magnitude of a quantised coefficient, in bits, for 8-bit samples.
constexpr int kMaxCoefBits = 10;

// Bit k of a block's mask stands for its k-th coefficient in zigzag order; the block
// itself is in natural (row) order. kZigzagBits[row][b] is the zigzag mask of the
// row's eight coefficients whose bits in b are set.
struct ZigzagTable {
  ZigzagTable() {
    for (int k = 0; k < DCTSIZE2; ++k) {
      const int natural = jpeg_natural_order[k];
      const int row = natural / 8, column = natural % 8;
      for (int b = 0; b < 256; ++b)
        if (b & (1 << column)) bits[row][b] |= uint64_t{1} << k;
    }
  }
  uint64_t bits[8][256] = {};
};

const ZigzagTable& zigzagTable() {
  static const ZigzagTable table;
  return table;
}

// One bit a coefficient, set where it is nonzero, in natural order.
uint64_t nonzeroNatural(const JCOEF* block) {
#if defined(__SSE2__)
  static_assert(sizeof(JCOEF) == 2);
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
    const __m128i isZero = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= uint64_t(uint32_t(_mm_movemask_epi8(isZero))) << (16 * i);
  }
  return ~zeros;
#else
  uint64_t nonzero = 0;
  for (int i = 0; i < DCTSIZE2; ++i) nonzero |= uint64_t(block[i] != 0) << i;
  return nonzero;
#endif
}

int magnitudeBits(int value) {
  const unsigned magnitude = static_cast<unsigned>(std::abs(value));
  return magnitude ? std::bit_width(magnitude) : 0;
}

}  // namespace

void JpegHuffmanTally::install(j_compress_ptr cinfo) {
  if (!cinfo->optimize_coding || cinfo->arith_code || cinfo->progressive_mode ||
      cinfo->restart_interval != 0 || cinfo->data_precision != 8)
    return;
  (void)zigzagTable();  // built before the first block, not in the middle of the pass
  libjpegs_ = cinfo->entropy;
  entropy_ = Entropy{&JpegHuffmanTally::startPass, &JpegHuffmanTally::countMcu,
                     &JpegHuffmanTally::finishCounting, this};
  // It stands where libjpeg expects its own encoder's methods, in their order.
  static_assert(std::is_standard_layout_v<Entropy>);
  static_assert(offsetof(Entropy, startPass) == offsetof(jpeg_entropy_encoder, start_pass) &&
                offsetof(Entropy, encodeMcu) == offsetof(jpeg_entropy_encoder, encode_mcu) &&
                offsetof(Entropy, finishPass) == offsetof(jpeg_entropy_encoder, finish_pass) &&
                offsetof(Entropy, self) >= sizeof(jpeg_entropy_encoder));
  cinfo->entropy = reinterpret_cast<jpeg_entropy_encoder*>(&entropy_);
}

JpegHuffmanTally& JpegHuffmanTally::of(j_compress_ptr cinfo) {
  return *reinterpret_cast<Entropy*>(cinfo->entropy)->self;
}

// Counts what libjpeg's writing pass will emit for each block: the size category of
// the DC difference, then for each nonzero AC coefficient in zigzag order one
// run-of-16 symbol for every 16 zeros before it and the (run, size) symbol, and an
// end-of-block symbol when the block ends in zeros.
boolean JpegHuffmanTally::countMcu(j_compress_ptr cinfo, JBLOCKROW* mcu) {
  JpegHuffmanTally& self = of(cinfo);
  const ZigzagTable& zigzag = zigzagTable();
  for (int blkn = 0; blkn < cinfo->blocks_in_MCU; ++blkn) {
    const int ci = cinfo->MCU_membership[blkn];
    const jpeg_component_info* component = cinfo->cur_comp_info[ci];
    long* dc = self.dcCounts_[component->dc_tbl_no].data();
    long* ac = self.acCounts_[component->ac_tbl_no].data();
    const JCOEF* block = mcu[blkn][0];

    const int dcBits = magnitudeBits(block[0] - self.lastDc_[ci]);
    if (dcBits > kMaxCoefBits + 1) ERREXIT(cinfo, JERR_BAD_DCT_COEF);
    ++dc[dcBits];
    self.lastDc_[ci] = block[0];

    const uint64_t natural = nonzeroNatural(block);
    uint64_t bits = 0;
    for (int row = 0; row < 8; ++row) bits |= zigzag.bits[row][(natural >> (8 * row)) & 0xff];
    bits &= ~uint64_t{1};  // the DC coefficient
    int last = 0;          // zigzag index of the last nonzero coefficient counted
    while (bits) {
      const int k = std::countr_zero(bits);
      bits &= bits - 1;
      const int run = k - last - 1;
      ac[0xF0] += run >> 4;
      const int size = magnitudeBits(block[jpeg_natural_order[k]]);
      if (size > kMaxCoefBits) ERREXIT(cinfo, JERR_BAD_DCT_COEF);
      ++ac[((run & 15) << 4) + size];
      last = k;
    }
    if (last < DCTSIZE2 - 1) ++ac[0];
  }
  return TRUE;
}

// libjpeg starts its writing pass after our counting pass has put its encoder back;
// should it start a pass while ours stands, its own encoder takes over from there.
void JpegHuffmanTally::startPass(j_compress_ptr cinfo, boolean gatherStatistics) {
  JpegHuffmanTally& self = of(cinfo);
  cinfo->entropy = self.libjpegs_;
  self.libjpegs_->start_pass(cinfo, gatherStatistics);
}

// As libjpeg ends its counting pass: one table per table number the scan uses.
void JpegHuffmanTally::finishCounting(j_compress_ptr cinfo) {
  JpegHuffmanTally& self = of(cinfo);
  cinfo->entropy = self.libjpegs_;
  bool didDc[NUM_HUFF_TBLS] = {}, didAc[NUM_HUFF_TBLS] = {};
  for (int ci = 0; ci < cinfo->comps_in_scan; ++ci) {
    const jpeg_component_info* component = cinfo->cur_comp_info[ci];
    const int dcTable = component->dc_tbl_no, acTable = component->ac_tbl_no;
    if (!didDc[dcTable]) {
      JHUFF_TBL*& table = cinfo->dc_huff_tbl_ptrs[dcTable];
      if (!table) table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
      jpeg_gen_optimal_table(cinfo, table, self.dcCounts_[dcTable].data());
      didDc[dcTable] = true;
    }
    if (!didAc[acTable]) {
      JHUFF_TBL*& table = cinfo->ac_huff_tbl_ptrs[acTable];
      if (!table) table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
      jpeg_gen_optimal_table(cinfo, table, self.acCounts_[acTable].data());
      didAc[acTable] = true;
    }
  }
}

}  // namespace pixmorph
