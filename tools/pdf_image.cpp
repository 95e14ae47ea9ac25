/*
 * Wraps an image as a one-page PDF. compressedRgbRows turns the pixels into zlib-compressed 8-bit
 * RGB rows, and pdfOfImage writes five numbered objects around them: catalog, page tree, page,
 * image and drawing. It then writes a cross-reference table of their byte offsets and a trailer.
 * pageSizeInPoints supplies the page size that both the media box and the drawing use.
 */
#include "tools/pdf_image.h"

#include <vector>

namespace VantrelGuide {
namespace {

// An interface pixel is 1/96 inch; a point is 1/72 inch.
constexpr float pointsPerPixel = 72.0f / 96.0f;

juce::MemoryBlock compressedRgbRows(const juce::Image& image)
{
    // Only red, green and blue are written, three bytes per pixel with no per-row prefix, so any
    // alpha in the image is not carried into the PDF.
    juce::MemoryOutputStream compressed;
    {
        // The zlib format, which is what PDF's FlateDecode reads.
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        // The inner scope matters: the compressor writes its final data when it is destroyed, so
        // the block must only be read after this scope closes.
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // One row buffer is reused for every row, sized width times three bytes.
        std::vector<juce::uint8> row((size_t) image.getWidth() * 3);
        for (int y = 0; y < image.getHeight(); ++y) {
            for (int x = 0; x < image.getWidth(); ++x) {
                const auto colour = pixels.getPixelColour(x, y);
                row[(size_t) x * 3] = colour.getRed();
                row[(size_t) x * 3 + 1] = colour.getGreen();
                row[(size_t) x * 3 + 2] = colour.getBlue();
            }
            zlib.write(row.data(), row.size());
        }
    }
    // Returns the compressed bytes; the stream length in the image dictionary is taken from this
    // block's size.
    return compressed.getMemoryBlock();
}

}  // namespace

juce::Point<float> pageSizeInPoints(const juce::Image& image, float pixelDensity)
{
    // Example: an 800-pixel-wide image at density 2 is 400 interface pixels, or 400 × 0.75 = 300
    // points.
    return {(float) image.getWidth() / pixelDensity * pointsPerPixel,
            (float) image.getHeight() / pixelDensity * pointsPerPixel};
}

juce::MemoryBlock pdfOfImage(const juce::Image& image, float pixelDensity)
{
    const auto page = pageSizeInPoints(image, pixelDensity);
    // Two decimals; the same strings go into both the media box and the drawing's scale, so the
    // picture fills the page exactly.
    const auto pageWidth = juce::String(page.x, 2), pageHeight = juce::String(page.y, 2);
    const auto pixels = compressedRgbRows(image);
    // The cm operator scales PDF's unit image square to the full page, then Do paints the image
    // named Picture.
    const auto drawing = "q " + pageWidth + " 0 0 " + pageHeight + " 0 0 cm /Picture Do Q\n";

    // A short first line: groff's PDF reader takes a long one for a sign of other line ends.
    juce::MemoryOutputStream pdf;
    std::vector<juce::int64> offsets;
    // Records the byte offset before writing "N 0 obj", because the cross-reference table needs
    // each object's starting position. Objects are numbered by their order here, so the fixed
    // references 2 0 R, 3 0 R, 4 0 R and 5 0 R depend on this call order.
    const auto beginObject = [&](const juce::String& dictionary) {
        offsets.push_back(pdf.getPosition());
        pdf << juce::String((int) offsets.size()) << " 0 obj\n" << dictionary << "\n";
    };
    pdf << "%PDF-1.4\n";
    beginObject("<< /Type /Catalog /Pages 2 0 R >>");
    pdf << "endobj\n";
    beginObject("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf << "endobj\n";
    beginObject("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pageWidth + " " + pageHeight +
                "] /Resources << /XObject << /Picture 4 0 R >> >> /Contents 5 0 R >>");
    pdf << "endobj\n";
    beginObject("<< /Type /XObject /Subtype /Image /Width " + juce::String(image.getWidth()) + " /Height " +
                juce::String(image.getHeight()) +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                juce::String((int) pixels.getSize()) + " >>");
    pdf << "stream\n";
    pdf.write(pixels.getData(), pixels.getSize());
    // The newline before endstream is outside the declared /Length, which counts only the pixel
    // bytes.
    pdf << "\nendstream\nendobj\n";
    // The content stream's length includes its trailing newline, since endstream follows it
    // directly.
    beginObject("<< /Length " + juce::String(drawing.getNumBytesAsUTF8()) + " >>");
    pdf << "stream\n" << drawing << "endstream\nendobj\n";

    const auto crossReference = pdf.getPosition();
    // Entry 0 is the required free head entry, so the table and /Size both count one more than the
    // five objects.
    pdf << "xref\n0 " << juce::String((int) offsets.size() + 1) << "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
        pdf << juce::String(offset).paddedLeft('0', 10) << " 00000 n \n";
    pdf << "trailer\n<< /Size " << juce::String((int) offsets.size() + 1) << " /Root 1 0 R >>\nstartxref\n"
        << juce::String(crossReference) << "\n%%EOF\n";
    return pdf.getMemoryBlock();
}

}  // namespace VantrelGuide
