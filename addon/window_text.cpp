/*
 * Gives a host window's title as UTF-8, cut to maxChars UTF-16 units without splitting a surrogate
 * pair; for example, maxChars 5 with a high surrogate at unit 4 gives 4 units.
 */
#include "addon/window_text.h"

#include <QWidget>

namespace ts {

std::string WindowText(WindowHandle window, std::size_t maxChars) {
    if (!window) return {};
    QString title = static_cast<QWidget*>(window)->windowTitle();
    if (title.size() > static_cast<qsizetype>(maxChars)) {
        title.truncate(static_cast<qsizetype>(maxChars));
        // Never keep half of a surrogate pair.
        if (!title.isEmpty() && title.back().isHighSurrogate()) title.chop(1);
    }
    return title.toStdString();
}

}  // namespace ts
