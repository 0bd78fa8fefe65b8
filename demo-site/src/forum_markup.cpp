/*
 * Converts forum markup text into HTML in three passes: tokenize splits the message into text runs
 * and recognized tags, pairTags links each closing tag to its opening tag, and render walks the
 * tokens recursively to emit HTML. Tags that are not recognized or not matched are output as their
 * escaped raw text. Link and image addresses pass through safeAddress, and quotes are wrapped by
 * quoteBlock. The tokens are changed during rendering, because quote handling removes leading line
 * breaks from the text tokens next to it.
 */
#include "forum_markup.h"

#include "ascii_case.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace demo {
namespace {

enum class TokenType { Text, Open, Close };

struct Token {
    TokenType type = TokenType::Text;
    std::string name;  // upper case, tags only
    std::string option;
    bool hasOption = false;
    std::string raw;  // the characters as typed
    int pair = -1;    // index of the matching tag, -1 when unmatched
};

// Only these names are treated as tags; any other bracketed text stays as plain text.
const char* const kTags[] = {"B", "I", "U", "URL", "IMG", "QUOTE", "SIZE", "COLOR"};

bool knownTag(const std::string& name) {
    return std::any_of(std::begin(kTags), std::end(kTags),
                       [&](const char* t) { return name == t; });
}

std::string upper(std::string_view s) {
    return asciiUpper(s);
}

std::string unquote(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Tries to read a tag at position i (which holds '['); on success fills tok and the end position.
bool readTag(std::string_view s, size_t i, Token& tok, size_t& end) {
    // The tag ends at the first ']' after the '['. For example, in "[url=a]b]" the option is "a".
    size_t close = s.find(']', i);
    if (close == std::string_view::npos) return false;
    std::string_view inner = s.substr(i + 1, close - i - 1);
    bool closing = !inner.empty() && inner.front() == '/';
    if (closing) inner.remove_prefix(1);
    size_t nameEnd = 0;
    // The name is the leading run of letters and is compared in upper case, so "[b]" and "[B]"
    // match.
    while (nameEnd < inner.size() && std::isalpha(static_cast<unsigned char>(inner[nameEnd])))
        ++nameEnd;
    std::string name = upper(inner.substr(0, nameEnd));
    if (!knownTag(name)) return false;
    std::string_view rest = inner.substr(nameEnd);
    tok = Token{};
    tok.name = name;
    tok.raw = std::string(s.substr(i, close - i + 1));
    if (closing) {
        // A closing tag cannot have anything after its name, so "[/b x]" is left as text.
        if (!rest.empty()) return false;
        tok.type = TokenType::Close;
    } else {
        tok.type = TokenType::Open;
        if (!rest.empty()) {
            // After the name, an opening tag may only have "=option". For example, "[b ]" is text,
            // and "[url=\"/a\"]" gets the option /a with the quotes removed.
            if (rest.front() != '=') return false;
            tok.hasOption = true;
            tok.option = unquote(std::string(rest.substr(1)));
        }
    }
    end = close + 1;
    return true;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::string text;
    auto flush = [&] {
        if (text.empty()) return;
        Token t;
        t.raw = std::move(text);
        tokens.push_back(std::move(t));
        text.clear();
    };
    for (size_t i = 0; i < s.size();) {
        Token tag;
        size_t end = 0;
        // A '[' that does not start a valid tag becomes an ordinary character, and scanning
        // continues with the next character.
        if (s[i] == '[' && readTag(s, i, tag, end)) {
            flush();
            tokens.push_back(std::move(tag));
            i = end;
        } else {
            text += s[i++];
        }
    }
    flush();
    return tokens;
}

// Pairs each closing tag with the innermost open tag of the same name; tags in between that are
// still open stay unmatched.
void pairTags(std::vector<Token>& tokens) {
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        Token& t = tokens[static_cast<size_t>(i)];
        if (t.type == TokenType::Open) {
            open.push_back(i);
        } else if (t.type == TokenType::Close) {
            auto it = std::find_if(open.rbegin(), open.rend(), [&](int j) {
                return tokens[static_cast<size_t>(j)].name == t.name;
            });
            if (it == open.rend()) continue;
            int j = *it;
            // This removes the matched tag and every tag opened after it from the stack. For
            // example, in "[b][i]x[/b]" the [i] is dropped and stays unmatched, so it is shown as
            // text.
            open.erase(std::next(it).base(), open.end());
            t.pair = j;
            tokens[static_cast<size_t>(j)].pair = i;
        }
    }
}

bool safeAddress(const std::string& url) {
    const std::string lower = asciiLower(url);
    if (lower.starts_with("http://") || lower.starts_with("https://")) return true;
    // A site-relative address, but not a scheme-relative one.
    return lower.starts_with("/") && !lower.starts_with("//");
}

std::string textToHtml(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // CRLF produces a single break, and a lone CR or LF also produces one.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br/>";
        } else if (c == '\n') {
            out += "<br/>";
        } else {
            out += escapeHtml(std::string_view(&text[i], 1));
        }
    }
    return out;
}

std::string rawBetween(const std::vector<Token>& tokens, size_t open, size_t close) {
    std::string s;
    for (size_t k = open + 1; k < close; ++k) s += tokens[k].raw;
    return s;
}

// Drops one line break at the start of a text token (after an opening or closing quote tag).
void dropLeadingBreak(std::vector<Token>& tokens, size_t index) {
    if (index >= tokens.size() || tokens[index].type != TokenType::Text) return;
    std::string& raw = tokens[index].raw;
    if (raw.starts_with("\r\n"))
        raw.erase(0, 2);
    else if (raw.starts_with("\n"))
        raw.erase(0, 1);
}

std::string render(std::vector<Token>& tokens, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        Token& t = tokens[i];
        // An unmatched tag is rendered as its raw characters, escaped.
        if (t.type == TokenType::Text || t.pair < 0) {
            out += textToHtml(t.raw);
            continue;
        }
        if (t.type == TokenType::Close) continue;  // consumed with its opening tag
        size_t close = static_cast<size_t>(t.pair);
        if (t.name == "B" || t.name == "I" || t.name == "U") {
            std::string tag = t.name == "B" ? "b" : t.name == "I" ? "i" : "u";
            out += "<" + tag + ">" + render(tokens, i + 1, close) + "</" + tag + ">";
        } else if (t.name == "SIZE" || t.name == "COLOR") {
            // Size and color are not applied; only the enclosed content is rendered.
            out += render(tokens, i + 1, close);
        } else if (t.name == "URL") {
            // Without an option, the address is the raw text between the tags, including any
            // nested tags as typed.
            std::string href = t.hasOption ? t.option : rawBetween(tokens, i, close);
            std::string inner = render(tokens, i + 1, close);
            // An address that fails safeAddress drops the link but keeps its rendered content.
            out += safeAddress(href) ? "<a href=\"" + escapeHtml(href) + "\">" + inner + "</a>"
                                     : inner;
        } else if (t.name == "IMG") {
            std::string src = rawBetween(tokens, i, close);
            out += safeAddress(src)
                       ? "<img src=\"" + escapeHtml(src) + "\" border=\"0\" alt=\"\" />"
                       : textToHtml(src);
        } else if (t.name == "QUOTE") {
            // The author is the option up to the first ';'. An empty or missing option gives an
            // empty author.
            std::string author = t.option.substr(0, t.option.find(';'));
            dropLeadingBreak(tokens, i + 1);
            // The break is removed from the text after the closing tag here, before rendering,
            // because that token is reached again once i moves past close.
            dropLeadingBreak(tokens, close + 1);
            out += quoteBlock(author, render(tokens, i + 1, close));
        }
        // Skips to the closing tag, which the loop then steps past, since the contents were
        // already rendered recursively.
        i = close;
    }
    return out;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string quoteBlock(const std::string& author, const std::string& innerHtml) {
    // The author is escaped; innerHtml is already HTML and is inserted unchanged.
    std::string heading =
        author.empty() ? "Цитата:" : "Цитата от <b>" + escapeHtml(author) + "</b>:";
    return "<div style=\"margin:0px $QUOTE_PADDING$px 6px $QUOTE_PADDING$px;\">"
           "<div style=\"font-size:11px;color:#626262;\">" +
           heading +
           "</div>"
           "<div style=\"border:1px solid #d0d0d0;background-color:#f4f4f4;padding:6px;\">" +
           innerHtml + "</div></div>";
}

std::string forumMarkupToHtml(std::string_view message) {
    std::vector<Token> tokens = tokenize(message);
    pairTags(tokens);
    return render(tokens, 0, tokens.size());
}

}  // namespace demo
