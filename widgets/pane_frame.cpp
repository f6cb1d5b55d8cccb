/*
 * Lays out a row or column of TPane bands separated by splitters, and paints borders, caption
 * bars, close buttons and splitters itself. It turns mouse input into caption clicks, pane closes
 * and splitter drags. Realign copies each pane's band, lets LayoutBands set starts and sizes,
 * writes them back and places each control on its client rectangle. Mouse handling is a state
 * machine in mouseState_: Idle hovers, CloseHeld follows a pressed close button under a mouse
 * grab, and Dragging moves a splitter live or as an outline. Hit tests and painting recompute pane
 * rectangles on every call.
 */
#include "widgets/pane_frame.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

#include "widgets/pane.h"

namespace ts {
namespace {

// TRectI right and bottom are exclusive: left 0 and right 10 give a width of 10, whose QRect
// right() is 9.
QRect ToQRect(const TRectI& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The system's sizing-frame thickness; the splitter is one pixel less.
constexpr int kSizingFrame = 4;

}  // namespace

TPaneFrame::TPaneFrame(QWidget* parent) : QWidget(parent) {
    resize(185, 41);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves without a pressed button, which the hover highlight of close buttons
    // and the splitter cursor need.
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    setAutoFillBackground(false);
}

TPaneFrame::~TPaneFrame() {
    // The panes are QObject children; detach them first so they do not call back into a frame
    // that is half destroyed.
    for (TPane* pane : panes_) pane->frame_ = nullptr;
    panes_.clear();
}

void TPaneFrame::AddPane(TPane* pane) {
    panes_.push_back(pane);
    // A new last pane takes the rest of the extent.
    if (!loading_) Realign();
    update();
}

void TPaneFrame::RemovePane(TPane* pane) {
    // Hot and drag state must not keep a pointer to a pane that is going away.
    panes_.erase(std::remove(panes_.begin(), panes_.end(), pane), panes_.end());
    if (hotPane_ == pane) hotPane_ = nullptr;
    if (dragPane_ == pane) {
        dragPane_ = nullptr;
        mouseState_ = MouseState::Idle;
    }
    // Whatever pane is now last gets the held value 10000, the full 100 percent, so it takes the
    // rest of the extent.
    if (!panes_.empty()) panes_.back()->band_.heldPercent = 10000;
    Realign();
    update();
}

void TPaneFrame::SetSplitType(TSplitType type) {
    splitType_ = type;
    Realign();
}

void TPaneFrame::SetCtl3D(bool on) {
    ctl3D_ = on;
    // Only panes whose ParentCtl3D is on take the value; FrameCtl3DChanged ignores the others.
    for (TPane* pane : panes_) pane->FrameCtl3DChanged(on);
}

void TPaneFrame::SetFrameFont(const QFont& f) {
    setFont(f);
    for (TPane* pane : panes_) pane->FrameFontChanged(f);
}

void TPaneFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        for (TPane* pane : panes_) pane->FrameFontChanged(font());
    QWidget::changeEvent(event);
}

void TPaneFrame::EndLoad() {
    loading_ = false;
    Realign();
}

int TPaneFrame::SplitterSize() const { return kSizingFrame - 1; }

// stHSplit lays bands side by side, so the width is the extent and x the coordinate along it.
int TPaneFrame::Extent() const { return splitType_ == TSplitType::stHSplit ? width() : height(); }

int TPaneFrame::Along(const QPoint& p) const {
    return splitType_ == TSplitType::stHSplit ? p.x() : p.y();
}

std::vector<TPaneBand> TPaneFrame::Bands() const {
    std::vector<TPaneBand> bands;
    bands.reserve(panes_.size());
    for (const TPane* pane : panes_) bands.push_back(pane->band_);
    return bands;
}

void TPaneFrame::Realign() {
    if (loading_) return;
    std::vector<TPaneBand> bands = Bands();
    LayoutBands(bands, Extent(), SplitterSize());
    // Bands and panes_ are in the same order, so index i still matches after layout.
    for (std::size_t i = 0; i < panes_.size(); ++i) panes_[i]->band_ = bands[i];
    for (TPane* pane : panes_)
        if (QWidget* control = pane->Control()) control->setGeometry(ToQRect(pane->Rects().client));
    update();
}

void TPaneFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Realign();
}

THit TPaneFrame::HitTestAt(const QPoint& p) const {
    std::vector<TPaneHitInfo> info;
    info.reserve(panes_.size());
    for (const TPane* pane : panes_) info.push_back({pane->Rects(), pane->Visible(), pane->CloseButton()});
    // The hit's pane field indexes panes_ in this same order; mousePressEvent treats a negative
    // index as no pane.
    return HitTest(info, p.x(), p.y());
}

void TPaneFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    if (panes_.empty()) {
        painter.fillRect(rect(), QBrush(pal.color(QPalette::WindowText), Qt::BDiagPattern));
        return;
    }
    for (TPane* pane : panes_) {
        if (!pane->Visible()) continue;
        const TPaneRects r = pane->Rects();
        const TPaneLook look = pane->Look();
        painter.setFont(pane->Font());
        if (look.border) {
            const QRect whole = ToQRect(r.whole);
            qDrawShadeRect(&painter, whole, pal, true, 1);  // sunken outer edge
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(whole.right() - 1, whole.top() + 1, whole.right() - 1, whole.bottom() - 1);
            painter.drawLine(whole.left() + 1, whole.bottom() - 1, whole.right() - 1, whole.bottom() - 1);
        }
        if (look.captionVisible) {
            const QRect bar = ToQRect(r.caption);
            painter.fillRect(bar, pal.color(QPalette::Button));
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(bar.topLeft(), bar.topRight());
            painter.drawLine(bar.topLeft(), bar.bottomLeft());
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawLine(bar.bottomLeft(), bar.bottomRight());
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.save();
            painter.setClipRect(bar);
            // The leading space moves the text off the bar's left edge, and the clip keeps a long
            // caption inside the bar.
            painter.drawText(bar, Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" ") + pane->Caption());
            painter.restore();
            if (pane->CloseButton()) {
                QRect button = ToQRect(r.closeButton);
                const bool hot = pane == hotPane_;
                // Only the hot pane's button is drawn raised or pressed; the pressed look also
                // shifts the cross one pixel right and down.
                if (hot && buttonState_ == ButtonState::Pressed) {
                    qDrawShadePanel(&painter, button, pal, true, 1);
                    button.translate(1, 1);
                } else if (hot && buttonState_ == ButtonState::Hot) {
                    qDrawShadePanel(&painter, button, pal, false, 1);
                }
                // The close glyph: a small cross centred in the square.
                const int m = std::max(2, button.width() / 4);
                // A 16-pixel button gives m 4 and an 8-pixel cross area; a small button keeps a
                // margin of at least 2 pixels.
                const QRect glyph = button.adjusted(m, m, -m, -m);
                painter.setPen(QPen(pal.color(QPalette::ButtonText), 1.5));
                painter.drawLine(glyph.topLeft(), glyph.bottomRight());
                painter.drawLine(glyph.topRight(), glyph.bottomLeft());
            }
        }
        painter.fillRect(ToQRect(r.client), pal.color(QPalette::Base));
    }
    // Every pane but the last has a splitter after it; a hidden pane's splitter is skipped.
    for (std::size_t i = 0; i + 1 < panes_.size(); ++i) {
        if (!panes_[i]->Visible()) continue;
        TRectI s = panes_[i]->Rects().splitter;
        if (splitType_ == TSplitType::stHSplit) {
            // The splitter is narrowed by one pixel on each side: a 3-pixel splitter from left 10
            // to right 13 is filled from 11 to 12, a single pixel.
            s.left += 1;
            s.right -= 1;
        } else {
            s.top += 1;
            s.bottom -= 1;
        }
        painter.fillRect(ToQRect(s), pal.color(QPalette::Button));
    }
}

void TPaneFrame::SetHot(TPane* pane, ButtonState state) {
    if (hotPane_ == pane && buttonState_ == state) return;
    hotPane_ = pane;
    buttonState_ = pane ? state : ButtonState::None;
    // Move events stop once the pointer leaves the frame, so a 100 ms timer polls the cursor to
    // clear the hot button; it runs only while a pane is hot.
    if (pane && !hotTimer_.isActive()) hotTimer_.start(100, this);
    if (!pane) hotTimer_.stop();
    update();
}

void TPaneFrame::UpdateCursor(const QPoint& p) {
    const THit hit = HitTestAt(p);
    // stVSplit stacks bands vertically, so its splitter moves up and down; any other type gets the
    // horizontal cursor.
    if (hit.kind == THitKind::Splitter)
        setCursor(splitType_ == TSplitType::stVSplit ? Qt::SplitVCursor : Qt::SplitHCursor);
    else
        unsetCursor();
}

void TPaneFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const THit hit = HitTestAt(p);
    TPane* pane = hit.pane >= 0 ? panes_[static_cast<std::size_t>(hit.pane)] : nullptr;
    switch (hit.kind) {
        case THitKind::Caption: emit pane->Clicked(pane); break;
        case THitKind::CloseButton:
            SetHot(pane, ButtonState::Pressed);
            mouseState_ = MouseState::CloseHeld;
            // The grab keeps the release coming here even outside the frame, so the CloseHeld
            // state can be left.
            grabMouse();
            break;
        case THitKind::Splitter:
            dragPane_ = pane;
            dragStart_ = p;
            dragCurrent_ = p;
            // Each drag step measures from this size and dragStart_, not from the previous step,
            // so rounding does not accumulate.
            dragStartSize_ = pane->Size();
            mouseState_ = MouseState::Dragging;
            // Without full resize the panes stay put until release, and only the outline follows
            // the pointer.
            if (!fullResize_) ShowOutline(p);
            break;
        case THitKind::None: break;
    }
}

void TPaneFrame::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    switch (mouseState_) {
        case MouseState::Idle: {
            const THit hit = HitTestAt(p);
            if (hit.kind == THitKind::CloseButton)
                SetHot(panes_[static_cast<std::size_t>(hit.pane)], ButtonState::Hot);
            UpdateCursor(p);
            break;
        }
        case MouseState::CloseHeld: {
            const THit hit = HitTestAt(p);
            const bool over = hit.kind == THitKind::CloseButton && hotPane_ &&
                              panes_[static_cast<std::size_t>(hit.pane)] == hotPane_;
            // The pressed look shows only while the pointer is over the same button; hotPane_
            // stays set, so coming back restores it.
            buttonState_ = over ? ButtonState::Pressed : ButtonState::None;
            update();
            break;
        }
        case MouseState::Dragging:
            dragCurrent_ = p;
            if (fullResize_)
                ApplyDrag(p);
            else
                ShowOutline(p);
            break;
    }
}

void TPaneFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (mouseState_ == MouseState::CloseHeld) {
        releaseMouse();
        mouseState_ = MouseState::Idle;
        const THit hit = HitTestAt(p);
        TPane* pane = hotPane_;
        // A close counts only if the release lands on the button that was pressed; otherwise the
        // highlight is dropped.
        if (pane && hit.kind == THitKind::CloseButton && panes_[static_cast<std::size_t>(hit.pane)] == pane) {
            SetHot(pane, ButtonState::Hot);
            // The pane is hidden rather than deleted: SetVisible lays out the frame again and
            // emits VisibleChanged.
            pane->SetVisible(false);
        } else {
            SetHot(nullptr, ButtonState::None);
        }
    } else if (mouseState_ == MouseState::Dragging) {
        if (outline_) outline_->hide();
        ApplyDrag(p);
        mouseState_ = MouseState::Idle;
        dragPane_ = nullptr;
        // Emitted once per drag after the final layout, also in full-resize mode where the panes
        // have already moved.
        emit Resized();
    }
}

void TPaneFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() != hotTimer_.timerId()) return QWidget::timerEvent(event);
    // During a press or a drag, hover state is left to the mouse handlers.
    if (mouseState_ != MouseState::Idle) return;
    const THit hit = HitTestAt(mapFromGlobal(QCursor::pos()));
    if (hit.kind != THitKind::CloseButton) SetHot(nullptr, ButtonState::None);
}

void TPaneFrame::ApplyDrag(const QPoint& p) {
    if (!dragPane_) return;
    std::vector<TPaneBand> bands = Bands();
    const auto index = static_cast<int>(std::find(panes_.begin(), panes_.end(), dragPane_) - panes_.begin());
    // The pointer is kept within the range where neither neighbour goes below its minimum.
    const TDragRange range = DragRange(bands, index, SplitterSize());
    // Ordering the bounds keeps std::clamp valid whichever way DragRange returns them.
    const int along = std::clamp(Along(p), std::min(range.low, range.high), std::max(range.low, range.high));
    // A pane that starts at 0 with size 100, pressed at 100 and dragged to 130, gets a boundary at
    // 130, stored as held hundredths of the extent.
    const int boundary = dragPane_->Start() + dragStartSize_ + (along - Along(dragStart_));
    dragPane_->band_.heldPercent = HeldPercentOfBoundary(boundary, Extent());
    Realign();
    // repaint paints at once instead of waiting for the queued update, so live dragging keeps up
    // with the pointer.
    repaint();
}

void TPaneFrame::ShowOutline(const QPoint& p) {
    if (!dragPane_) return;
    // Created on first use as a child of the frame and reused for later drags.
    if (!outline_) outline_ = new QRubberBand(QRubberBand::Line, this);
    std::vector<TPaneBand> bands = Bands();
    const auto index = static_cast<int>(std::find(panes_.begin(), panes_.end(), dragPane_) - panes_.begin());
    const TDragRange range = DragRange(bands, index, SplitterSize());
    const int along = std::clamp(Along(p), std::min(range.low, range.high), std::max(range.low, range.high));
    TPaneBand band = dragPane_->band_;
    // A copy of the band with the would-be size gives where the splitter would sit, without
    // touching the real layout.
    band.size = dragStartSize_ + (along - Along(dragStart_));
    TRectI s = PaneRects(splitType_, band, width(), height(), SplitterSize(), dragPane_->Look()).splitter;
    // The 3-D look widens the outline by one pixel, the flat look by two.
    const int widen = dragPane_->BorderStyle() == TPaneBorderStyle::bsSingle ? (dragPane_->Ctl3D() ? 1 : 2) : 0;
    if (splitType_ == TSplitType::stHSplit) {
        s.left -= widen;
        s.right += widen;
    } else {
        s.top -= widen;
        s.bottom += widen;
    }
    outline_->setGeometry(ToQRect(s));
    outline_->show();
}

}  // namespace ts
