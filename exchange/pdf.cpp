// PDF through cairo's PDF surface, written into memory and then to the file,
// so that a failure at any point leaves the earlier file as it was.
#include "exchange/pdf.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exchange/atomic_file.h"
#include "exchange/image_files.h"

namespace cvl {

namespace {

// Builds a PDF with one framed page per image in memory and writes it to disk only at the end.
// makePdf decodes each file and draws it through a cairo surface, and cairo hands the document's
// bytes to collect, which appends them to one vector. For a slideshow, makeSlideshow adds changed
// copies of the catalogue and page objects behind those bytes. The source images are removed last,
// so a failure before the write leaves them in place.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kBorder = 20.0;
constexpr double kGrey = 196.0 / 255.0;
// The slideshow: each page stays 9 seconds, then dissolves into the next in 1 second.
constexpr int kSlideSeconds = 9;
constexpr int kTransitionSeconds = 1;

cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// An image as a cairo surface (premultiplied, native 0xAARRGGBB).
cairo_surface_t* surfaceOf(const DecodedImage& img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    // The error surface is returned as it is; using it as a source puts the cairo context into an
    // error state, which makePdf finds after the page.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < img.height; ++y) {
        auto* o = reinterpret_cast<uint32_t*>(data + int64_t{y} * stride);
        const uint8_t* p = img.pixels + int64_t{y} * img.width * img.bytesPerPixel;
        for (int32_t x = 0; x < img.width; ++x, p += img.bytesPerPixel) {
            const uint32_t a = img.bytesPerPixel == 4 ? p[3] : 255;
            // Cairo expects colour already multiplied by alpha: a red of 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100.
            const uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            o[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Pixels written behind cairo's back need a flush before and this mark after, or cairo may
    // draw from stale data.
    cairo_surface_mark_dirty(s);
    return s;
}

// Finds "/Key n 0 R" in text and gives n.
long objectAfter(const std::string& text, const char* key) {
    // The search runs from the end, so the last occurrence of the key counts; strtol skips the
    // blank before the number. The result is -1 when the key is absent.
    const size_t at = text.rfind(key);
    if (at == std::string::npos) return -1;
    return std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
}

// The dictionary of object n ("n 0 obj << ... >>"), without its last ">>".
bool objectDictionary(const std::string& pdf, long n, std::string* body) {
    char head[32];
    // The leading newline keeps a search for object 1 from stopping inside "11 0 obj".
    std::snprintf(head, sizeof head, "\n%ld 0 obj", n);
    const size_t at = pdf.find(head);
    if (at == std::string::npos) return false;
    const size_t open = pdf.find("<<", at);
    const size_t end = pdf.find("endobj", at);
    if (open == std::string::npos || end == std::string::npos || open > end) return false;
    const size_t close = pdf.rfind(">>", end);
    if (close == std::string::npos || close < open) return false;
    *body = pdf.substr(open, close - open);
    return true;
}

// Turns the document into a slideshow by an incremental update: the
// catalogue asks for full screen, every page for its display time and a
// transition.
bool makeSlideshow(std::vector<uint8_t>& bytes) {
    const std::string pdf(bytes.begin(), bytes.end());
    const size_t trailer = pdf.rfind("trailer");
    const size_t startxref = pdf.rfind("startxref");
    if (trailer == std::string::npos || startxref == std::string::npos) return false;
    const std::string tail = pdf.substr(trailer);
    const long root = objectAfter(tail, "/Root");
    const long size = objectAfter(tail, "/Size");
    // The 9 skips the word "startxref" itself; the number after it is the offset of the existing
    // cross-reference table.
    const long prev = std::strtol(pdf.c_str() + startxref + 9, nullptr, 10);
    std::string catalog;
    if (root < 0 || size < 0 || !objectDictionary(pdf, root, &catalog)) return false;
    std::vector<std::pair<long, std::string>> objects;
    objects.emplace_back(root, catalog + " /PageMode /FullScreen >>");
    for (long n = 1; n < size; ++n) {
        std::string dict;
        // "/Type /Pages" also contains "/Type /Page", so the second test is needed to leave out
        // the nodes of the page tree.
        if (n == root || !objectDictionary(pdf, n, &dict) || dict.find("/Type /Page") == std::string::npos ||
            dict.find("/Type /Pages") != std::string::npos)
            continue;
        char extra[96];
        std::snprintf(extra, sizeof extra, " /Dur %d /Trans << /Type /Trans /S /Dissolve /D %d >> >>",
                      kSlideSeconds, kTransitionSeconds);
        objects.emplace_back(n, dict + extra);
    }
    std::string update = "\n";
    std::string xref = "xref\n";
    for (const auto& [n, dict] : objects) {
        // Offsets count from the start of the whole file, so the length of the original document
        // is added to what the update holds so far.
        const size_t offset = pdf.size() + update.size();
        char head[32];
        std::snprintf(head, sizeof head, "%ld 0 obj\n", n);
        update += head + dict + "\nendobj\n";
        char line[64];
        // Each object gets a subsection of its own, "n 1". The entry under it must be exactly 20
        // bytes, which is why a blank stands before the newline.
        std::snprintf(line, sizeof line, "%ld 1\n%010zu 00000 n \n", n, offset);
        xref += line;
    }
    const size_t xrefAt = pdf.size() + update.size();
    char end[160];
    // /Size stays the same because existing object numbers are reused, and /Prev links to the old
    // table for the objects that did not change.
    std::snprintf(end, sizeof end, "trailer\n<< /Size %ld /Root %ld 0 R /Prev %ld >>\nstartxref\n%zu\n%%%%EOF\n",
                  size, root, prev, xrefAt);
    update += xref + end;
    bytes.insert(bytes.end(), update.begin(), update.end());
    return true;
}

}  // namespace

bool makePdf(const std::vector<std::string>& images, const char* path, bool slideshow) {
    if (!path || !*path || images.empty()) return false;
    std::vector<uint8_t> bytes;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(collect, &bytes, 100, 100);
    cairo_t* cr = cairo_create(pdf);
    bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    for (const std::string& name : images) {
        if (!ok) break;
        DecodedImage img;
        if (!decodeImageFile(name.c_str(), img) || !img.pixels) {
            ok = false;
            break;
        }
        const double w = img.width * kPointsPerPixel, h = img.height * kPointsPerPixel;
        // The size must be set before anything is drawn on the page. An 800 x 600 image measures
        // 600 x 450 points, which gives a page of 640 x 490.
        cairo_pdf_surface_set_size(pdf, w + 2 * kBorder, h + 2 * kBorder);
        cairo_set_source_rgb(cr, kGrey, kGrey, kGrey);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, kBorder, kBorder, w, h);
        cairo_fill(cr);
        cairo_surface_t* image = surfaceOf(img);
        cairo_save(cr);
        cairo_translate(cr, kBorder, kBorder);
        cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
        cairo_show_page(cr);
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the document through collect, so bytes is complete only after
    // this call and the status is checked once more.
    cairo_surface_finish(pdf);
    ok = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    if (ok && slideshow) ok = makeSlideshow(bytes);
    if (!ok || !writeFileAtomically(path, bytes.data(), bytes.size())) return false;
    // The deletion comes after the successful write, and an image whose name equals the output
    // path is spared because that file is now the document.
    for (const std::string& name : images)
        if (name != path) unlink(name.c_str());
    return true;
}

}  // namespace cvl
