/*
 * A small recursive-descent reader turns a well-known-text string into a TWktShape. TWktReader is
 * a cursor over the text whose token methods skip blanks first. Read picks the form by its keyword
 * and checks the point counts. ParseWkt then insists that nothing but blanks follows the shape.
 */
#include "host/gui/wkt_shape.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace tavra {
namespace {

// Holds a view of the text and a position in it, so the text must outlive the reader. Take and
// Number leave the position where it was when they fail, apart from a skipped "+".
class TWktReader {
public:
    explicit TWktReader(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Blanks are skipped first, so "POINT(1 2)   " still counts as fully read.
    bool AtEnd() {
        SkipBlanks();
        return pos_ == text_.size();
    }
    // Consumes one expected punctuation character, such as "(" or ",".
    bool Take(char c) {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Reads ASCII letters only and upper-cases them, so "Polygon" and "POLYGON" compare equal. It
    // returns an empty word when no letter comes first, and an empty word matches none of the
    // forms.
    std::string Keyword() {
        SkipBlanks();
        std::string word;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
        return word;
    }
    // Reads one decimal number in any form from_chars accepts, such as "-3", "2.5" or "1e3".
    std::optional<double> Number() {
        SkipBlanks();
        // from_chars takes no leading "+", which WKT writers may emit.
        if (pos_ < text_.size() && text_[pos_] == '+') ++pos_;
        double value = 0;
        const char* begin = text_.data() + pos_;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
        // from_chars also parses "inf" and "nan", and isfinite turns those into a failure.
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        pos_ += static_cast<std::size_t>(end - begin);
        return value;
    }
    // The two numbers are separated by blanks only: "1,2" fails, because "," is not a number.
    std::optional<QPointF> Point() {
        const auto x = Number();
        if (!x) return std::nullopt;
        const auto y = Number();
        if (!y) return std::nullopt;
        return QPointF(*x, *y);
    }
    // "(x y, x y, ...)"
    std::optional<QPolygonF> PointList() {
        // Reads a list of one or more points. "()" fails, because the first Point finds no number.
        // Each "," asks for one more point.
        if (!Take('(')) return std::nullopt;
        QPolygonF points;
        do {
            const auto p = Point();
            if (!p) return std::nullopt;
            points << *p;
        } while (Take(','));
        if (!Take(')')) return std::nullopt;
        return points;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Every branch leaves the reader just after the shape's closing parenthesis. ParseWkt checks what
// follows.
std::optional<TWktShape> Read(TWktReader& in) {
    const std::string keyword = in.Keyword();
    TWktShape shape;
    if (keyword == "POINT") {
        shape.Kind = TWktShape::TKind::Point;
        auto part = in.PointList();
        // A POINT holds exactly one coordinate pair in its list, so "POINT(1 2, 3 4)" fails. So
        // does "POINT EMPTY", because it has no "(" at all.
        if (!part || part->size() != 1) return std::nullopt;
        shape.Parts.push_back(std::move(*part));
    } else if (keyword == "LINESTRING") {
        shape.Kind = TWktShape::TKind::LineString;
        auto part = in.PointList();
        if (!part || part->size() < 2) return std::nullopt;
        shape.Parts.push_back(std::move(*part));
    } else if (keyword == "POLYGON") {
        shape.Kind = TWktShape::TKind::Polygon;
        // A polygon wraps its rings in one more pair of parentheses. Each ring needs three points,
        // and a ring's closure is not checked.
        if (!in.Take('(')) return std::nullopt;
        do {
            auto ring = in.PointList();
            if (!ring || ring->size() < 3) return std::nullopt;
            shape.Parts.push_back(std::move(*ring));
        } while (in.Take(','));
        if (!in.Take(')')) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return shape;
}

}  // namespace

// Parses the whole text, not just a prefix of it.
std::optional<TWktShape> ParseWkt(std::string_view text) {
    TWktReader in(text);
    auto shape = Read(in);
    // Trailing text makes the whole parse fail: "POINT(1 2) x" gives nullopt.
    if (!shape || !in.AtEnd()) return std::nullopt;
    return shape;
}

}  // namespace tavra
