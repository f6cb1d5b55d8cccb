#include "host/project/db_connection.h"

namespace tavra {

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool IsKeyColumn(std::string_view name) {
    return name.size() == 2 && (name[0] == 'I' || name[0] == 'i') &&
           (name[1] == 'D' || name[1] == 'd');
}

}  // namespace tavra
