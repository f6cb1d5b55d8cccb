#include "search/results_text.h"

namespace ts {

std::string CellText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

namespace {

void AppendCell(std::string& line, std::string_view text) {
    const std::size_t at = line.size();
    line += text;
    // Only bytes below the space can be line or cell breaks; most texts have none.
    for (std::size_t i = at; i < line.size(); ++i) {
        char& c = line[i];
        if (static_cast<unsigned char>(c) < ' ' && (c == '\t' || c == '\r' || c == '\n')) c = ' ';
    }
}

// Gives each line of the table, its line end included, to write.
template <class Write>
void TableLines(const std::vector<std::string>& captions, const TMapObjectLinkList& objects,
                std::string_view lineEnd, Write write) {
    std::string line = "ID";
    for (const std::string& caption : captions) AppendCell(line += '\t', caption);
    line += lineEnd;
    write(line);
    for (int i = 0; i < objects.Count(); ++i) {
        line.clear();
        AppendCell(line, objects.ObjectId(i));
        for (const std::string_view cell : objects.Row(i)) AppendCell(line += '\t', cell);
        line += lineEnd;
        write(line);
    }
}

}  // namespace

std::string ResultsTableText(const std::vector<std::string>& captions,
                             const TMapObjectLinkList& objects, std::string_view lineEnd) {
    std::string text;
    TableLines(captions, objects, lineEnd, [&](const std::string& line) { text += line; });
    return text;
}

void WriteResultsTable(std::ostream& out, const std::vector<std::string>& captions,
                       const TMapObjectLinkList& objects, std::string_view lineEnd) {
    // Written in chunks of many lines: a million writes of one line cost more than the rows.
    std::string chunk;
    const auto flush = [&] {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
    };
    TableLines(captions, objects, lineEnd, [&](const std::string& line) {
        chunk += line;
        if (chunk.size() >= 64 * 1024) flush();
    });
    flush();
}

}  // namespace ts
