#pragma once

namespace kalvani {

// The sections of the news, numbered as the tablet's section list, the update cycle's sources
// (ThreadSource::sourceBySection) and the store's prefixes (LocalModel::prefixBySection) share
// them. iOS, Mac and Cydia show the posts of their prefix; Live shows no list.
enum NewsSection : int {
    NewsSectionAll = 0,
    NewsSectionTop = 1,
    NewsSectionIos = 2,
    NewsSectionMac = 3,
    NewsSectionCydia = 4,
    NewsSectionFavorites = 5,
    NewsSectionLive = 6,
};

}  // namespace kalvani
