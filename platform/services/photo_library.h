#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace platform::services {

// The device's photo library, where the user keeps saved pictures. Headless, the library is the
// folder "Photos" of the app container's home ("<home>/Photos"), which the simulator shows as
// the device's photo roll.
//
// Saving writes the image as a PNG under a fresh name "IMG_0001.png", "IMG_0002.png", ... (the
// first number whose file does not exist yet). A file that is already there is never replaced:
// the name is claimed with an exclusive create, so two saves never write the same file. The
// image never chooses the name, so nothing taken from a page can make the library write
// outside its folder.
//
// The completion runs on the main executor on a later turn, with nothing on success or a short
// error text (no image, access denied, the folder or the file could not be written). Every
// saved file name is recorded in order for tests and the simulator.
//
// Main thread only.
class PhotoLibrary {
  public:
    static constexpr const char* kFolderName = "Photos";

    // The error the completion gets.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    // "<home>/Photos" (not created here).
    static std::string folderPath();

    static void writeImageToSavedPhotosAlbum(const graphics::BitmapPtr& image,
                                             Completion completion);

    // The file names saved since the process (or the last reset) began, oldest first.
    static std::vector<std::string> savedNames();

    // A user who refused the application access to the photos: every save fails until the
    // access is given back.
    static void setAccessDenied(bool denied);
};

}  // namespace platform::services
