#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvani {

// How much an answer from the network may make the application hold, and how long the poll
// scripts of one update may take. Each limit is a setting of the bundle's info.json, read when it
// is used; a missing, non-numeric or non-positive value gives the default (docs/limits.md).
// An answer past its limit fails like one that never came.
class AnswerLimits {
  public:
    // News pages and a thread's head post ("maxNewsAnswerBytes", 4 MiB).
    static std::uint64_t newsAnswerBytes();
    // Comment pages ("maxCommentAnswerBytes", 4 MiB).
    static std::uint64_t commentAnswerBytes();
    // Login, reply and push registration ("maxForumAnswerBytes", 256 KiB).
    static std::uint64_t forumAnswerBytes();
    // The Live status and the live blog ("maxLiveAnswerBytes", 4 MiB).
    static std::uint64_t liveAnswerBytes();
    // One poll script ("maxPollScriptBytes", 1 MiB).
    static std::uint64_t pollScriptBytes();
    // One offline image ("maxImageBytes", 32 MiB).
    static std::uint64_t imageBytes();
    // The images of one article kept offline ("maxArticleImages", 500): the first so many
    // different images of its text get an image row and a local file; the others keep the
    // page's own addresses.
    static std::size_t articleImages();
    // All poll-script fetches of one update or load-more together, and one post's stored
    // outside a job ("pollScriptsTimeLimit", 20 seconds).
    static double pollScriptsSeconds();
    // Now plus pollScriptsSeconds(), a time of platform::Clock.
    static double pollScriptsDeadline();

    // Values, object members and nesting levels of one decoded JSON answer: bounds the memory of
    // an answer whatever its shape (each costs some tens of bytes, so the decoded answer stays
    // within a few megabytes). No answer of the site comes near it.
    static constexpr std::size_t kMaxJsonValues = 65536;
};

}  // namespace kalvani
