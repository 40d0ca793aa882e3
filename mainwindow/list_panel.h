#pragma once
// The macro and recoil list panel under the profiles: two tabs, one list
// shown at a time, and the new, edit, delete, import and export buttons
// that act on the list shown. The lists show the window's library; the
// operations change the library's files at once.
#include <QString>

#include "mainwindow/main_page.h"
#include "mainwindow/pages/page_support.h"
#include "mainwindow/placing.h"
#include "store/macro_files.h"

namespace controls {
class CBitmapBtn;
}
namespace macro {
class CListBoxMacroName;
}

namespace mainwindow {

// Operations of a list (the "more" menus' ids and the panel's buttons).
inline constexpr int kListEdit = 0x70;
inline constexpr int kListExport = 0x71;
inline constexpr int kListDelete = 0x72;
inline constexpr int kListNew = 0x73;
inline constexpr int kListImport = 0x74;

class ListPanel final : public CListPanel {
public:
    explicit ListPanel(PageContext& context);
    void Build(bool relayout) override;
    void Refresh() override;
    void Operation(int operation, int index) override;
    int SelectedIndex() const override;
    bool MacroListShown() const override { return macroShown_; }

    void ShowList(ProfileKind kind);
    // The user's click on a list tab.
    void SwitchTo(ProfileKind kind);
    macro::CListBoxMacroName* List(ProfileKind kind) const;

private:
    ProfileKind Shown() const { return macroShown_ ? ProfileKind::Macro : ProfileKind::Recoil; }
    void Fill(ProfileKind kind);
    // The button numbers (1..7) of the current profile that hold each entry.
    void MarkAssignments(ProfileKind kind);
    void DeleteEntry(ProfileKind kind, int index);
    void ImportEntry(ProfileKind kind);
    void ExportEntry(ProfileKind kind, int index);
    // Opens the editor on the entry at `index` (-1: a new one).
    void EditEntry(ProfileKind kind, int index);

    PageContext& context_;
    bool macroShown_ = true;
    controls::CBitmapBtn* macroTab_ = nullptr;
    controls::CBitmapBtn* recoilTab_ = nullptr;
    controls::CBitmapBtn* buttons_[5] = {};
    macro::CListBoxMacroName* macros_ = nullptr;
    macro::CListBoxMacroName* recoils_ = nullptr;
    // The lists' operations ("more" menus) come here too.
    ControlMessages messages_;
};

}  // namespace mainwindow
