/*
 * Builds the help window's manual as one plain string: a line pointing to the online manual, eight
 * numbered sections of headings and paragraphs, then one line per library. Heading and Paragraph
 * each close their block with CR LF CR LF, so a blank line separates every block. The library
 * lines close with a single CR LF each. The help window keeps this CR LF text for helpText() and
 * shows a copy with LF line ends.
 */
#include "help_text.h"

#include <QStringList>

namespace ptgx {

namespace {

// Closes every heading and paragraph. The doubled CR LF leaves one empty line between blocks.
const QString kParagraphEnd = QStringLiteral("\r\n\r\n");
// Closes each library line on its own, so the list at the end reads as consecutive lines with no
// blank lines between them.
const QString kLineEnd = QStringLiteral("\r\n");

// Heading(3, "X") gives "3." followed by a no-break space, a blank, "X" and a paragraph end.
// Heading(2, "X") gives "2. X" with the single blank instead.
QString Heading(int number, const QString& title)
{
    // A no-break space and a blank follow the point; heading 2 has a single blank.
    const QString gap = number == 2 ? QStringLiteral(" ") : QStringLiteral("\u00A0 ");
    // The heading carries its own paragraph end, so no Paragraph call follows a heading.
    return QString::number(number) + u'.' + gap + title + kParagraphEnd;
}

// Adds nothing but the paragraph end. The text is put in exactly as given, with any double blanks
// inside it kept.
QString Paragraph(const QString& text)
{
    return text + kParagraphEnd;
}

} // namespace

// The address is put in as given and followed by a full stop. The function adds nothing else
// around it.
QString BuildHelpText(const QString& onlineManualAddress)
{
    // Built by appending in reading order, so the order of the statements below is the order the
    // user reads.
    QString t;
    // Opens the text ahead of section 1, as a paragraph of its own.
    t += QStringLiteral("An illustrated verson of this user manual can be found at ") + onlineManualAddress
        + u'.' + kParagraphEnd;

    // Section numbers are passed by hand, so a section inserted here means renumbering every
    // heading after it.
    t += Heading(1, QStringLiteral("INTRODUCTION"));
    // Names only the first four formats; the paragraph after next adds the newer ones.
    t += Paragraph(QStringLiteral("Pantoglyph is for converting one or many graphics ")
        + QStringLiteral("files from one format to another. The graphics file formats supported ")
        + QStringLiteral("are GIF, JPG, BMP (Windows bitmap files) and PNG (Portable Network Graphics)."));
    // The two blanks after the colon reach the window unchanged, since the text is shown as plain
    // text.
    t += Paragraph(QStringLiteral("This software allows you to do the following:  ")
        + QStringLiteral("(i) convert a single image file to all other supported formats except GIF "
                         "(for example JPG to PNG and BMP, or GIF to PNG, BMP and JPG), and "
                         "(ii) convert a set of image files from one format to any other except GIF."));
    // HEIC is described as read only, in line with writers.h, which has WebP, AVIF and TIFF
    // encoders but none for HEIC or GIF.
    t +=
        Paragraph(QStringLiteral("Newer formats are supported as well: WEBP, AVIF and TIFF are read and "
                                 "written, and HEIC (HEIF photos from phones) is read. They follow the other "
                                 "formats in the format lists. TIFF files may end in .tif or .tiff (new "
                                 "ones get .tif), HEIC files in .heic or .heif. The quality applies to "
                                 "WEBP and AVIF output just as to JPG output, a range of qualities too."));

    // Heading 2 gets a single blank after its point, as Heading does for number 2.
    t += Heading(2, QStringLiteral("CONVERTING A SINGLE IMAGE FILE"));
    // 'Convert single file' is the window title of the single-file dialog, so the text and the
    // dialog use the same name.
    t += Paragraph(
        QStringLiteral("Click 'Convert single file'. The usual file selection dialog opens, in which "
                       "you choose the input file."));
    t += Paragraph(QStringLiteral("A window then opens in which you select one or more output formats."));
    t +=
        Paragraph(QStringLiteral("For JPG output the 'quality' parameter sets the degree of compression; 100 "
                                 "means no compression. The smaller the value, the smaller the file ")
            + QStringLiteral("and the poorer the image quality. 60 to 80 usually provides a good tradeoff ")
            + QStringLiteral("between size and image quality."));
    // The steps named here are offered in the dialog's step list, which starts on 10.
    t += Paragraph(
        QStringLiteral("For JPG output you can also give a range of quality values, from one value to "
                       "another in steps of 5, 10 or 20. One JPG file is written for each quality, so "
                       "that you can pick the lowest quality that still looks acceptable."));
    // 'Convert file' and the overwrite warning are the caption of the dialog's default button and
    // its 'Warn on overwrite' box.
    t += Paragraph(
        QStringLiteral("'Convert file' then converts the input file to the requested outputs. The new "
                       "files have the name of the input file except for the extension, and are "
                       "created in the same folder. An option shows a warning before an existing file "
                       "is overwritten; the conversion can then be cancelled."));

    t += Heading(3, QStringLiteral("CONVERTING MULTIPLE IMAGE FILES"));
    // Adjacent literals join into one paragraph; the line breaks here exist in the source only.
    t += Paragraph(
        QStringLiteral("Click 'Input images folder' to open a window in which you choose the folder "
                       "that holds the images to convert. Choose the output images folder in the same "
                       "way; it may be the same folder as the input folder or a different one. To "
                       "select a folder in that window, double-click it so that its icon shows as "
                       "open; merely highlighting it is not enough. Then choose the input and output "
                       "formats and click 'Convert files'."));
    t += Paragraph(
        QStringLiteral("The 'Stop' button stops the operation before any further file is converted. "
                       "The file being converted is finished first, which may take a few seconds."));

    t += Heading(4, QStringLiteral("VIEWING RESULTING IMAGE FILES"));
    t += Paragraph(QStringLiteral("The converted images can be viewed in your default web browser, after a "
                                  "single-file conversion and after a multiple-file conversion alike."));
    // 'View in browser' matches the caption of the check box in the single-file dialog.
    t += Paragraph(QStringLiteral("For a single file, check 'View in browser' in the 'Convert single file' "
                                  "window. The program creates an HTML document with a name such as "
                                  "'viewer05.htm' in the folder of the input image and normally shows it in "
                                  "your default browser."));
    t += Paragraph(
        QStringLiteral("For multiple files, check 'View in browser' in the main window. The HTML "
                       "document is created in the folder of the input images and is normally shown "
                       "automatically. The output images need not be in the same folder as the input "
                       "images."));

    t += Heading(5, QStringLiteral("OPTIMIZING JPG FILES"));
    t += Paragraph(
        QStringLiteral("A large JPG file can often be replaced by a much smaller one with a lower "
                       "quality value. Convert the JPG file to JPG over a range of quality values, "
                       "say 90 to 10 step 20, and keep the smallest result that still looks the same "
                       "as the input image."));

    // Headings run from 1 to 8 with no gaps; only heading 2 takes the single blank.
    t += Heading(6, QStringLiteral("ERROR MESSAGES"));
    t +=
        Paragraph(QStringLiteral("Not every file can be converted. When a file can't be converted, an error "
                                 "message says whether the error was in reading the input file or in writing "
                                 "the output file."));

    t += Heading(7, QStringLiteral("SAVING AND RESTORING THE STATE"));
    t += Paragraph(
        QStringLiteral("The 'state' is the set of parameters defined so far, such as the names and "
                       "locations of the input and output image folders. It can be saved in a file "
                       "with the .sta extension and restored later, through the usual open and save "
                       "dialog boxes."));

    t += Heading(8, QStringLiteral("ACKNOWLEDGEMENTS"));
    t += Paragraph(QStringLiteral("The low-level graphics conversion is done by Pantoglyph's own conversion "
                                  "engine, which is built on these open-source libraries:"));
    // Each entry becomes one line of the acknowledgements, so adding a library means adding one
    // string here.
    const QStringList libraries {
        QStringLiteral("libjpeg-turbo: JPEG reading and writing; the libjpeg-turbo project and the "
                       "Independent JPEG Group, IJG and BSD-style licences."),
        QStringLiteral("libspng: PNG reading; the libspng authors, BSD 2-clause licence."),
        QStringLiteral("giflib: GIF reading; Eric S. Raymond and the giflib authors, MIT licence."),
        QStringLiteral("libdeflate: fast deflate compression for PNG; Eric Biggers, MIT licence."),
        QStringLiteral("zlib: deflate streams and checksums; Jean-loup Gailly and Mark Adler, zlib licence."),
        QStringLiteral("libwebp: WebP reading and writing; Google Inc., BSD 3-clause licence."),
        QStringLiteral("libavif with libaom and dav1d: AVIF reading and writing; the Alliance for Open "
                       "Media and the libavif authors, BSD 2-clause licence."),
        QStringLiteral("libtiff: TIFF reading and writing; Sam Leffler and Silicon Graphics, libtiff "
                       "licence."),
        QStringLiteral("libheif with libde265: HEIC/HEIF reading; struktur AG, LGPL version 3."),
        QStringLiteral("Qt: the windows and dialogs; The Qt Company, LGPL version 3."),
    };
    // Each library line ends in one CR LF, so the whole text ends with a line end rather than a
    // paragraph end.
    for (const QString& line : libraries)
        t += line + kLineEnd;
    // The returned text keeps CR LF line ends; the help window converts a copy to LF only for
    // display.
    return t;
}

} // namespace ptgx
