// The browser build has no zlib: the site's fonts are unpacked when it is built, and taking
// screenshots is the browser's business.

#include <string>

#include "hosts/common/png_writer.h"
#include "platform/gunzip.h"

namespace vex::platform {

bool gunzip(const std::vector<std::uint8_t>& /*in*/, std::vector<std::uint8_t>& /*out*/) {
    return false;
}

}  // namespace vex::platform

namespace vex::hosts {

bool writePng(const std::string& path, const RgbImage& /*image*/, std::string& error) {
    error = path + ": the browser build writes no PNG files";
    return false;
}

}  // namespace vex::hosts
