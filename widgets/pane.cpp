/*
 * Keeps one pane's settings and its layout band, and asks the owning TPaneFrame to lay out again
 * after each change through Changed. Its rectangles are derived from the frame's split type, size
 * and splitter width. Font and 3-D look follow the frame while the Parent flags are on, and
 * setting either directly turns its flag off. The frame clears frame_ when it is destroyed first,
 * so calls into the frame check frame_ first.
 */
#include "widgets/pane.h"

#include <QFontMetrics>
#include <QStyle>

#include "widgets/pane_frame.h"

namespace ts {

TPane::TPane(TPaneFrame* frame) : QObject(frame), frame_(frame) {
    // The minimum size defaults to the style's scroll-bar thickness.
    band_.minSize = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    font_ = frame->font();
    ctl3D_ = frame->Ctl3D();
    frame_->AddPane(this);
}

TPane::~TPane() {
    if (frame_) frame_->RemovePane(this);
}

void TPane::Changed() {
    // While the frame is loading, changes only accumulate; EndLoad then does one layout for all of
    // them.
    if (frame_ && !frame_->Loading()) frame_->Realign();
}

void TPane::SetMinSize(int size) {
    band_.minSize = size;
    Changed();
}

// A pane without a frame counts as not last.
int TPane::Percent() const { return ReadPercent(band_.heldPercent, frame_ && frame_->IsLast(this)); }

void TPane::SetPercent(int percent) {
    // Converted with the same last-pane flag that Percent reads with.
    SetHeldPercent(HeldPercentFor(percent, frame_ && frame_->IsLast(this)));
}

void TPane::SetHeldPercent(int held) {
    band_.heldPercent = held;
    Changed();
}

void TPane::SetControl(QWidget* control) {
    if (control_ == control) return;
    // Dropping the old connection keeps the previous control's destruction from clearing the new
    // one.
    QObject::disconnect(controlGone_);
    control_ = control;
    if (control) {
        // The pane forgets a control that is destroyed under it.
        controlGone_ = connect(control, &QObject::destroyed, this, [this] {
            control_ = nullptr;
        });
        // Reparenting to the frame makes the client rectangle, given in frame coordinates, usable
        // directly as the control's geometry.
        if (control->parentWidget() != frame_) control->setParent(frame_);
        control->setVisible(band_.visible);
    }
    Changed();
}

void TPane::SetCaption(const QString& caption) {
    caption_ = caption;
    Changed();
}

void TPane::SetBorderStyle(TPaneBorderStyle style) {
    border_ = style;
    Changed();
}

void TPane::SetCtl3D(bool on) {
    ctl3D_ = on;
    // An explicit value stops later frame changes from overwriting it.
    parentCtl3D_ = false;
    Changed();
}

void TPane::SetParentCtl3D(bool on) {
    parentCtl3D_ = on;
    // Turning the link on takes the frame's current value at once; turning it off keeps the
    // present value.
    if (on && frame_) FrameCtl3DChanged(frame_->Ctl3D());
}

void TPane::SetFont(const QFont& font) {
    font_ = font;
    parentFont_ = false;
    Changed();
}

void TPane::SetParentFont(bool on) {
    parentFont_ = on;
    if (on && frame_) FrameFontChanged(frame_->font());
}

void TPane::FrameFontChanged(const QFont& font) {
    if (!parentFont_) return;
    font_ = font;
    Changed();
}

void TPane::FrameCtl3DChanged(bool on) {
    if (!parentCtl3D_) return;
    ctl3D_ = on;
    Changed();
}

void TPane::SetCaptionVisible(bool on) {
    captionVisible_ = on;
    Changed();
}

void TPane::SetCloseButton(bool on) {
    closeButton_ = on;
    Changed();
}

void TPane::SetVisible(bool visible) {
    if (band_.visible == visible) return;
    band_.visible = visible;
    if (frame_) frame_->Realign();
    if (control_) control_->setVisible(visible);
    emit VisibleChanged(this);
}

TPaneLook TPane::Look() const {
    TPaneLook look;
    look.border = border_ == TPaneBorderStyle::bsSingle;
    look.captionVisible = captionVisible_;
    const QFontMetrics metrics(font_);
    // An empty caption is measured on a sample text, so the caption bar keeps a text height even
    // without a caption.
    look.textHeight = metrics.boundingRect(caption_.isEmpty() ? QStringLiteral("Йр") : caption_).height();
    return look;
}

TPaneRects TPane::Rects() const {
    if (!frame_) return {};
    return PaneRects(frame_->SplitType(), band_, frame_->width(), frame_->height(),
                     frame_->SplitterSize(), Look());
}

}  // namespace ts
