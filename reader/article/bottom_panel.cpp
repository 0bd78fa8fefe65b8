/*
 * Shows and hides the bottom bar's buttons, and starts the bar as a non-favourite.
 */
#include "reader/article/bottom_panel.h"

namespace kalvani {

void BottomPanel::awakeFromNib() {
    View::awakeFromNib();
    setFavorite(false);
}

void BottomPanel::setFavorite(bool favorite) {
    // A button the interface file left unconnected is skipped.
    if (favoriteButton_) favoriteButton_->setHidden(favorite);
    if (favoriteFullButton_) favoriteFullButton_->setHidden(!favorite);
}

void BottomPanel::setFontButtonEnabled(bool enabled) {
    if (fontButton_) fontButton_->setHidden(!enabled);
}

}  // namespace kalvani
