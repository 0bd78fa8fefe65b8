#pragma once

#include <memory>
#include <optional>
#include <string>

#include "community/composer/comment_view_controller.h"

namespace kalvani {

// The comment composer on a tablet: the same screen, its panel placed for the tablet's screen.
class IpadCommentViewController : public CommentViewController {
  public:
    // The composer from its interface file "IpadCommentViewController".
    static std::shared_ptr<IpadCommentViewController> fromNib(const ScreenContext& context);
    IpadCommentViewController(ScreenContext context, std::optional<std::string> nibName);

    void updateToOrientation(bool landscape) override;

    // Presents the forum login (the settings screen showing only its login part) over `root`.
    static void showLoginWithRootViewControler(const ScreenContext& context,
                                               const platform::ui::ViewControllerPtr& root);
};

}  // namespace kalvani
