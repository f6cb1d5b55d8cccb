#pragma once
// Naming and picking the layers of the open project: LayerCaption gives the text of a layer ID,
// and the project tree chooser lets the user pick a layer from the project's maps with their
// layers (ChooseProjectElement runs it as a modal dialog).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/addon_context.h"
#include "widgets/dll_form.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace ts {

class TXTreeView;

// The default text the administration dialogs show for a usage without a layer.
inline constexpr char kNoLayerCaption[] = "[Не задан]";

// "[map caption] layer caption" of the layer; defaultText for an empty ID and whenever the host
// cannot tell (an unknown ID, a failing call). Never raises.
std::string LayerCaption(const TAddOnContext& addOn, const std::string& layerId,
                         const std::string& defaultText);

enum TProjectElementKind : std::uint8_t { pekMap = 0, pekLayer = 1 };

// What a node of the chooser's tree stands for.
struct TIDHolder {
    std::string Id;  // at most 15 cp1251 bytes
    TProjectElementKind Kind = pekMap;
};

class TProjectTreeForm : public TDllForm {
    Q_OBJECT

public:
    // The dialog with the given title, its tree empty until Fill. The context must outlive it.
    TProjectTreeForm(const TAddOnContext& addOn, const std::string& caption,
                     QWidget* owner = OwnerWindow());
    ~TProjectTreeForm() override;

    // Lists the project's maps and, for kind pekLayer, their layers below them, in the host's
    // order. The kind is also what the OK button waits for. Host failures pass on.
    void Fill(TProjectElementKind kind);
    // Selects the first node in tree order whose ID equals id exactly and scrolls it into view;
    // false (selection unchanged) when there is none.
    bool SelectId(const std::string& id);

    // What the node stands for; null for none or a node of another tree.
    const TIDHolder* HolderOf(const QTreeWidgetItem* node) const;
    // The selected node's holder; null when no node is selected.
    const TIDHolder* SelectedHolder() const;
    // The ID that OK gives: the selected node's ID when it is of the asked kind, else empty.
    std::string ChosenId() const;

    TXTreeView* ProjectTree() const { return projectTree_; }
    QLabel* TreeLabel() const { return treeLabel_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QMenu* TreePopup() const { return treePopup_; }
    QAction* FindAction() const { return findAction_; }

    // Event handlers.
    void ProjectTreeChange();
    void ProjectTreeDblClick();
    void FindExecute();

private:
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& caption,
                             const std::string& id, TProjectElementKind kind);

    const TAddOnContext& addOn_;
    TProjectElementKind kind_ = pekLayer;
    // One per node, freed with the dialog; a node keeps its holder's index.
    std::vector<std::unique_ptr<TIDHolder>> holders_;
    QLabel* treeLabel_ = nullptr;
    TXTreeView* projectTree_ = nullptr;
    QMenu* treePopup_ = nullptr;
    QAction* findAction_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Runs the chooser over the project (title caption), with the node of id selected when there
// is one. OK: id becomes the chosen node's ID when it is of the asked kind, else empty, and the
// result tells whether that differs from the old id. Cancel: false, id unchanged. Host failures
// while the tree is filled pass on.
bool ChooseProjectElement(const TAddOnContext& addOn, const std::string& caption,
                          TProjectElementKind kind, std::string& id);

}  // namespace ts
