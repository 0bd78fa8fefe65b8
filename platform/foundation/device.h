#pragma once

#include <string>

namespace platform {

enum class Idiom { Phone, Tablet };

// What the device is, decided before the application starts.
struct DeviceFacts {
    Idiom idiom = Idiom::Phone;
    // The main screen's bounds in points, in portrait (they do not turn with the device).
    float screenWidth = 320;
    float screenHeight = 480;
    float screenScale = 2;
    // 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left.
    int statusBarOrientation = 1;
    std::string systemVersion = "6.1";
    std::string name = "Kalvani Phone";
    std::string model = "Phone4,1";

    static DeviceFacts phone() { return DeviceFacts{}; }
    static DeviceFacts tablet();
};

// The facts of the device the process runs on. They are fixed once per process: configure()
// may be called only before the first read of any fact and at most once (else it throws
// platform::Exception); without it the phone defaults hold. Only the status-bar orientation
// changes later (the device rotates). Tests start over with resetForTesting().
//
// All functions may be called from any thread.
class Device {
  public:
    static void configure(const DeviceFacts& facts);

    static DeviceFacts facts();
    static Idiom idiom();
    static bool isTabletIdiom();
    static float screenWidth();
    static float screenHeight();
    static float screenScale();
    static std::string systemVersion();
    static std::string name();
    static std::string model();

    static int statusBarOrientation();
    // Whether the status bar is in a landscape orientation (3 or 4).
    static bool isLandscape();
    // Throws platform::Exception for a value outside 1 to 4.
    static void setStatusBarOrientation(int orientation);

    // Back to the unread phone defaults, so that configure() is allowed again.
    static void resetForTesting();
};

}  // namespace platform
