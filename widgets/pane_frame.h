#pragma once
// A container that divides its area along one axis among an ordered list of panes. Boundaries
// are cumulative percents of the extent, never below a pane's minimum size, and can be dragged
// on the splitters between panes, with an outline or with live re-layout.

#include <QBasicTimer>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "widgets/pane_geometry.h"

class QRubberBand;

namespace ts {

class TPane;

class TPaneFrame : public QWidget {
    Q_OBJECT

public:
    explicit TPaneFrame(QWidget* parent = nullptr);
    ~TPaneFrame() override;

    TSplitType SplitType() const { return splitType_; }
    void SetSplitType(TSplitType type);
    bool FullResize() const { return fullResize_; }
    void SetFullResize(bool on) { fullResize_ = on; }
    bool Flat() const { return flat_; }
    void SetFlat(bool on) { flat_ = on; }
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    void SetFrameFont(const QFont& font);

    int PaneCount() const { return static_cast<int>(panes_.size()); }
    TPane* Pane(int i) const { return panes_[static_cast<std::size_t>(i)]; }
    bool IsLast(const TPane* pane) const { return !panes_.empty() && panes_.back() == pane; }

    // Lays the panes out and places their controls.
    void Realign();
    // The splitter thickness along the axis.
    int SplitterSize() const;

    THit HitTestAt(const QPoint& p) const;
    TPane* HotPane() const { return hotPane_; }

    // Brackets a batch of property changes (as form loading does): realigns once at the end.
    void BeginLoad() { loading_ = true; }
    void EndLoad();
    bool Loading() const { return loading_; }

signals:
    // A splitter drag ended.
    void Resized();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void changeEvent(QEvent*) override;

private:
    friend class TPane;
    enum class MouseState { Idle, CloseHeld, Dragging };
    enum class ButtonState { None, Pressed, Hot };

    void AddPane(TPane* pane);
    void RemovePane(TPane* pane);
    std::vector<TPaneBand> Bands() const;
    int Extent() const;
    int Along(const QPoint& p) const;
    void ApplyDrag(const QPoint& p);
    void ShowOutline(const QPoint& p);
    void SetHot(TPane* pane, ButtonState state);
    void UpdateCursor(const QPoint& p);

    std::vector<TPane*> panes_;
    TSplitType splitType_ = TSplitType::stHSplit;
    bool fullResize_ = false;
    bool flat_ = true;
    bool ctl3D_ = true;
    bool loading_ = false;

    TPane* hotPane_ = nullptr;
    ButtonState buttonState_ = ButtonState::None;
    MouseState mouseState_ = MouseState::Idle;
    TPane* dragPane_ = nullptr;
    QPoint dragStart_;
    QPoint dragCurrent_;
    int dragStartSize_ = 0;
    QBasicTimer hotTimer_;
    QRubberBand* outline_ = nullptr;  // child widget
};

}  // namespace ts
