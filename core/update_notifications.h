#pragma once

namespace kalvani {

// The update notifications, posted on the main thread with no object.
// An update or load-more began.
inline constexpr const char* kNotificationUpdateStarted = "NotificationUpdateStarted";
// The stored news changed: lists re-read the store.
inline constexpr const char* kNotificationUpdateFinished = "NotificationUpdateFinished";
// Image files arrived: news items re-check their preview file.
inline constexpr const char* kNotificationImagePreviewGenerated =
    "NotificationImagePreviewGenerated";

}  // namespace kalvani
