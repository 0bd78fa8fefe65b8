#pragma once

namespace kalvani {

// The interface files of the comment composer: "CommentViewController" (phone) and
// "IpadCommentViewController" (tablet).
void registerComposerInterfaceFiles();

}  // namespace kalvani
