/*
 * Draws the search window's pictograms with QPainter onto transparent pixmaps, in a grid of 16
 * units a side. ToolbarImage paints one of four images at 16×16 pixels, chosen by a switch.
 * SearchWindowIcon paints only the magnifier, at 16 and 32 pixels, scaling the grid so both sizes
 * come from one drawing. Each Draw function sets the pen and brush it needs before drawing, so no
 * image depends on the painter state another leaves behind.
 */
#include "search/window/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ts {
namespace {

// The side of the drawing grid and of each toolbar pixmap; every Draw function uses coordinates
// between 0 and 16.
constexpr int kSize = 16;
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 100, 200);
const QColor kPaper(255, 255, 255);

// A magnifying glass: a lens with a light glass and a handle to the lower right.
void DrawMagnifier(QPainter& p, qreal scale) {
    // Scaling before any drawing lets the 16-unit coordinates fill a larger pixmap: at 32 pixels
    // the scale is 2, so the lens spans 3..21.
    p.scale(scale, scale);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    // The handle starts at 10,10, on the lens edge, and RoundCap rounds both ends of the 3-wide
    // stroke.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
}

// A map pin over cross hairs: the object shown on the map.
void DrawLocate(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(8, 0.5), QPointF(8, 15.5));
    p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
    p.setPen(QPen(QColor(190, 30, 30), 2));
    p.setBrush(Qt::NoBrush);
    // A ring of radius 4.5 around the grid centre 8,8, where the cross hairs meet; the filled dot
    // below marks the centre itself.
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    p.setBrush(QColor(190, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
}

// Two sheets with lines of text, the front one offset: a list copied.
void DrawCopy(QPainter& p) {
    // The back sheet is drawn first at 1.5,1.5; the front one, 5 right and 4 down, is filled with
    // paper so it hides the part of the back sheet it overlaps.
    for (const QPointF& at : {QPointF(1.5, 1.5), QPointF(6.5, 5.5)}) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(at, QSizeF(8, 9)));
        p.setPen(QPen(kBlue, 1));
        for (int line = 0; line < 3; ++line)
            p.drawLine(QPointF(at.x() + 2, at.y() + 2.5 + line * 2),
                       QPointF(at.x() + 6, at.y() + 2.5 + line * 2));
    }
}

// Three objects inside a dashed selection frame.
void DrawSelectAll(QPainter& p) {
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The dashed frame is inset by half a unit so the 1-wide stroke stays inside the 16-unit grid.
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 180, 40));
    p.drawRect(QRectF(3.5, 3.5, 4, 4));
    p.setBrush(QColor(90, 170, 80));
    p.drawEllipse(QRectF(8.5, 4.5, 4, 4));
    p.setBrush(kBlue);
    QPainterPath triangle;
    triangle.moveTo(5, 12.5);
    triangle.lineTo(8, 8.5);
    triangle.lineTo(11, 12.5);
    triangle.closeSubpath();
    p.drawPath(triangle);
}

// A new QPixmap's contents are undefined, so it is filled transparent before painting so that
// undrawn pixels show the toolbar behind.
QPixmap Canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon ToolbarImage(TToolbarImage image) {
    QPixmap pixmap = Canvas(kSize);
    QPainter p(&pixmap);
    // Antialiasing makes the half-unit coordinates and the ellipses render smooth instead of
    // snapping to whole pixels.
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
        case TToolbarImage::Find:
            DrawMagnifier(p, 1.0);
            break;
        case TToolbarImage::LocateOnMap:
            DrawLocate(p);
            break;
        case TToolbarImage::CopyList:
            DrawCopy(p);
            break;
        case TToolbarImage::SelectAll:
            DrawSelectAll(p);
            break;
    }
    return QIcon(pixmap);
}

QIcon SearchWindowIcon() {
    QIcon icon;
    // Two sizes let the icon use the nearer one for the title bar and the task bar.
    for (int size : {16, 32}) {
        QPixmap pixmap = Canvas(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        DrawMagnifier(p, size / static_cast<qreal>(kSize));
        // Ending the painter finishes the drawing before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ts
