#pragma once
// One band of a TPaneFrame: places a control in its client rectangle and may draw a border,
// a caption bar and a close button around it. Not a window of its own.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "widgets/pane_geometry.h"

namespace ts {

class TPaneFrame;

enum class TPaneBorderStyle { bsNone, bsSingle };

class TPane : public QObject {
    Q_OBJECT

public:
    // The pane is added to the frame's list (at its end) and owned by it.
    explicit TPane(TPaneFrame* frame);
    ~TPane() override;

    TPaneFrame* Frame() const { return frame_; }

    int MinSize() const { return band_.minSize; }
    void SetMinSize(int size);
    // 100 for the last pane of the frame, else the held hundredths rounded half to even.
    int Percent() const;
    void SetPercent(int percent);
    int HeldPercent() const { return band_.heldPercent; }
    void SetHeldPercent(int held);

    QWidget* Control() const { return control_; }
    void SetControl(QWidget* control);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TPaneBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TPaneBorderStyle style);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    bool ParentCtl3D() const { return parentCtl3D_; }
    void SetParentCtl3D(bool on);
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);  // clears ParentFont
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool on);
    bool CaptionVisible() const { return captionVisible_; }
    void SetCaptionVisible(bool on);
    bool CloseButton() const { return closeButton_; }
    void SetCloseButton(bool on);
    bool Visible() const { return band_.visible; }
    void SetVisible(bool visible);

    int Start() const { return band_.start; }
    int Size() const { return band_.size; }

    // Rectangles in frame client coordinates.
    TPaneRects Rects() const;
    TPaneLook Look() const;

signals:
    // The left button went down on the caption bar.
    void Clicked(ts::TPane* pane);
    // After Visible changed.
    void VisibleChanged(ts::TPane* pane);

private:
    friend class TPaneFrame;
    void Changed();
    void FrameFontChanged(const QFont& font);
    void FrameCtl3DChanged(bool on);

    TPaneFrame* frame_;
    TPaneBand band_;
    QPointer<QWidget> control_;
    QMetaObject::Connection controlGone_;
    QString caption_;
    TPaneBorderStyle border_ = TPaneBorderStyle::bsSingle;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    QFont font_;
    bool parentFont_ = true;
    bool captionVisible_ = true;
    bool closeButton_ = false;
};

}  // namespace ts
