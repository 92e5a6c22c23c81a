// PDF documents of image files: one page per image at 96 dots per inch,
// framed by a grey border of 20 points on every side.
#pragma once
#include <string>
#include <vector>

namespace cvl {

// Writes the PDF of `images` to `path` (beside it first, then renamed). With
// `slideshow` the document opens full screen and moves on by itself. The
// image files are deleted once the document is in place. False, with nothing
// written and nothing deleted, when an image cannot be read or the file
// cannot be written.
bool makePdf(const std::vector<std::string>& images, const char* path, bool slideshow);

}  // namespace cvl
