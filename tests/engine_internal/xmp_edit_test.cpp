// The XMP copy that goes into an output: orientation 1 and the pixel size of what is
// written, the position taken out on request, as attributes or as elements, whatever
// prefix the namespaces are bound to.
#include <gtest/gtest.h>

#include <string>

#include "formats/shared/xmp_edit.h"

namespace {

using pixmorph::xmpForUprightPixels;

const std::string kAttributes = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:tiff="http://ns.adobe.com/tiff/1.0/" xmlns:exif="http://ns.adobe.com/exif/1.0/"
 tiff:Orientation="6" exif:PixelXDimension="640" exif:PixelYDimension='480'
 exif:GPSLatitude="48,51.5N" exif:GPSLongitude="2,17.4E" exif:ExposureTime="1/60"/>
</rdf:RDF></x:xmpmeta>)";

const std::string kElements = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:t="http://ns.adobe.com/tiff/1.0/" xmlns:e="http://ns.adobe.com/exif/1.0/"
 xmlns:Iptc4xmpExt="http://iptc.org/std/Iptc4xmpExt/2008-02-29/">
<t:Orientation>8</t:Orientation><t:ImageWidth>640</t:ImageWidth>
<e:GPSLatitude>48,51.5N</e:GPSLatitude><e:GPSVersionID>2.2.0.0</e:GPSVersionID>
<Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li rdf:parseType="Resource"><e:GPSLatitude>48,51.5N</e:GPSLatitude></rdf:li></rdf:Bag></Iptc4xmpExt:LocationCreated>
<e:ExposureTime>1/60</e:ExposureTime>
</rdf:Description></rdf:RDF></x:xmpmeta>)";

// The second argument gives the size written to the output: the first value becomes
// PixelXDimension and ImageWidth, the second PixelYDimension, and the third asks for the location
// to be dropped. Each attribute keeps its own quote character, so the single-quoted height stays
// single-quoted.
TEST(XmpForUprightPixels, SaysOrientation1AndTheWrittenSize)
{
    const std::string a = xmpForUprightPixels(kAttributes, {480, 640, false});
    EXPECT_NE(a.find(R"(tiff:Orientation="1")"), std::string::npos) << a;
    EXPECT_NE(a.find(R"(exif:PixelXDimension="480")"), std::string::npos) << a;
    EXPECT_NE(a.find(R"(exif:PixelYDimension='640')"), std::string::npos) << a;
    EXPECT_NE(a.find("GPSLatitude"), std::string::npos) << "kept when not asked to drop";

    const std::string e = xmpForUprightPixels(kElements, {480, 640, false});
    // Here tiff and exif are bound to the prefixes t and e, so the edit must find properties by
    // namespace and not by prefix; the same properties are written as elements.
    EXPECT_NE(e.find("<t:Orientation>1</t:Orientation>"), std::string::npos) << e;
    EXPECT_NE(e.find("<t:ImageWidth>480</t:ImageWidth>"), std::string::npos) << e;
}

TEST(XmpForUprightPixels, DroppingTheLocationLeavesNoCoordinates)
{
    // Both packets are checked. In the element form, GPSVersionID and the LocationCreated
    // structure, which holds a latitude of its own, must go entirely, and the packet must still
    // close.
    for (const std::string& in : {kAttributes, kElements}) {
        const std::string out = xmpForUprightPixels(in, {640, 480, true});
        EXPECT_EQ(out.find("GPS"), std::string::npos) << out;
        EXPECT_EQ(out.find("48,51.5N"), std::string::npos) << out;
        EXPECT_EQ(out.find("LocationCreated"), std::string::npos) << out;
        // ExposureTime must survive, which shows that only location properties are removed.
        EXPECT_NE(out.find("1/60"), std::string::npos) << "other properties go too: " << out;
        EXPECT_NE(out.find("</x:xmpmeta>"), std::string::npos) << out;
    }
}

TEST(XmpForUprightPixels, APacketOfManyPropertiesIsEditedInOnePass)
{
    // Four megabytes of sizes and positions: edited in place, each change would move
    // the rest of the text, for hours; in one pass it takes milliseconds.
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += R"( exif:PixelXDimension="640" exif:GPSLatitude="48,51.5N")";
    // The text has no enclosing element, yet every attribute is still edited. The expected size
    // shows that each latitude attribute goes with its leading space and each 640 becomes 12345,
    // leaving 29 characters per repetition.
    const std::string out = xmpForUprightPixels(many, {12345, 1, true});
    EXPECT_EQ(out.find("GPS"), std::string::npos);
    EXPECT_EQ(out.size(), size_t(100000) * std::string(R"( exif:PixelXDimension="12345")").size());
}

TEST(XmpForUprightPixels, TextThatIsNoXmlComesBackWhole)
{
    // These are fragments: a bare name, an unclosed tag, an unterminated value, an element with no
    // end tag, and spaces around an unterminated quote. None is complete enough to edit, so even
    // Orientation 6 must come back unchanged.
    for (const std::string in : {"", "exif:GPSLatitude", "<exif:GPSLatitude", " exif:GPSLatitude=\"1",
             "<tiff:Orientation>6", " tiff:Orientation = '6"}) {
        EXPECT_EQ(xmpForUprightPixels(in, {1, 1, false}), in);
    }
}

} // namespace
