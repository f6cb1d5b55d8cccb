#include "search/results_text.h"

namespace ts {

std::string CellText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

std::string ResultsTableText(const std::vector<std::string>& captions,
                             const TMapObjectLinkList& objects, std::string_view lineEnd) {
    std::string text = "ID";
    for (const std::string& caption : captions) text += "\t" + CellText(caption);
    text += lineEnd;
    for (int i = 0; i < objects.Count(); ++i) {
        text += CellText(objects.ObjectId(i));
        for (const std::string& cell : objects.Row(i)) text += "\t" + CellText(cell);
        text += lineEnd;
    }
    return text;
}

}  // namespace ts
