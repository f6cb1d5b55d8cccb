#pragma once
// Controls that are enabled and disabled together (a dialog's buttons for the focused row,
// the controls of the shown field).

#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace ts {

class TControlGroup {
public:
    TControlGroup() = default;
    TControlGroup(std::initializer_list<QWidget*> controls) {
        for (QWidget* c : controls) Add(c);
    }
    void Add(QWidget* control) { controls_.emplace_back(control); }
    void SetEnabled(bool enabled) {
        for (const auto& c : controls_)
            if (c) c->setEnabled(enabled);
    }

private:
    // Widgets belong to their dialog; a destroyed one is skipped.
    std::vector<QPointer<QWidget>> controls_;
};

}  // namespace ts
