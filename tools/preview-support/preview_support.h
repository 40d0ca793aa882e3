#pragma once
// What the preview tools share: they show the skin of the program folder
// (FENNIMO_PROGRAM_DIR when set, otherwise the folder of the program) in the
// language given as their first argument (1 English, 2 Traditional Chinese,
// any other value Simplified Chinese; default 1).
namespace preview {

// Takes the program folder from the environment and selects the layout
// language of the first argument.
void UsePreviewSkin(int argc, char** argv);

}  // namespace preview
