#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace platform::text {

class HtmlDocument;

// One attribute of an element, as written (names in lower case, value with its character
// references decoded).
struct HtmlAttribute {
    std::string name;
    std::string value;

    bool operator==(const HtmlAttribute&) const = default;
};

// A non-owning view of one node of an HtmlDocument: an element, a piece of text, or another
// kind (comment, processing instruction) that only shows up in children(). A default-made
// node is null (false in a condition) and answers every question with an empty value. A node is
// valid as long as its document lives; moving the document keeps it valid.
class HtmlNode {
  public:
    HtmlNode() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const HtmlNode& other) const { return node_ == other.node_; }

    bool isElement() const;
    // Text and CDATA (the content of script and style elements) nodes.
    bool isText() const;

    // The element's name in lower case ("img"); empty for other nodes.
    std::string_view tagName() const;
    // A text node's characters (UTF-8); empty for other nodes.
    std::string_view text() const;

    // The value of the attribute named `name` (matched case-insensitively), or nothing.
    // An attribute written without a value ("<input checked>") has the empty value.
    std::optional<std::string> attribute(std::string_view name) const;
    // All attributes in the order written.
    std::vector<HtmlAttribute> attributes() const;

    // The concatenated text of all descendant text nodes, in document order.
    std::string textContent() const;

    HtmlNode parent() const;
    HtmlNode firstChild() const;
    HtmlNode nextSibling() const;
    // All child nodes in order (elements, text, others).
    std::vector<HtmlNode> children() const;
    // The child elements in order.
    std::vector<HtmlNode> childElements() const;

    // Every element below this node (not the node itself) whose tag name equals `tagName`
    // (case-insensitively), at any depth, in document order.
    std::vector<HtmlNode> elementsByTagName(std::string_view tagName) const;

  private:
    friend class HtmlDocument;
    explicit HtmlNode(_xmlNode* node) : node_(node) {}

    _xmlNode* node_ = nullptr;
};

// What HtmlDocument::read() reports, in document order: the tree that parse() would make, as it
// is made. An element is reported at its start, with its attributes, and at its end, when what
// it held is gone already; the text between two other nodes comes as one piece, as a text node
// of the tree would hold it.
class HtmlReadHandler {
  public:
    virtual ~HtmlReadHandler() = default;

    virtual void startElement(HtmlNode element) = 0;
    virtual void endElement(HtmlNode element) = 0;
    // Text and CDATA (the content of script and style elements), as HtmlNode::text() gives it.
    virtual void text(std::string_view text) = 0;
};

// A parsed HTML document: libxml2's lenient HTML parser over UTF-8 input. The parse never
// prints (libxml2's error and warning reports are swallowed on the parsing thread), never
// touches the network, and recovers from broken markup the way libxml2 does (implied html,
// head and body elements, unclosed tags closed, stray end tags dropped). Move-only.
class HtmlDocument {
  public:
    // Parses `html`, read as UTF-8 whatever a <meta> element says. NUL bytes are dropped and
    // ill-formed UTF-8 sequences read as U+FFFD before parsing. Returns nothing when libxml2
    // makes no document: an empty text (also one of NUL bytes only) or one over 2 GiB.
    // Safe to call from any thread; documents are independent of each other.
    static std::optional<HtmlDocument> parse(std::string_view html);

    // Parses `html` as parse() does and reports the tree to `handler` while it is made, without
    // keeping it: a node goes once nothing more is reported of it (an element at its end, a
    // node before another in its parent), so a text of hundreds of thousands of elements takes
    // the memory of its deepest element's ancestors. False, with nothing reported, when parse()
    // gives nothing.
    static bool read(std::string_view html, HtmlReadHandler& handler);

    HtmlDocument(HtmlDocument&&) noexcept = default;
    HtmlDocument& operator=(HtmlDocument&&) noexcept = default;
    ~HtmlDocument() = default;

    // The root element (normally <html>), or a null node.
    HtmlNode root() const;
    // The first <body> element, or a null node (a text that holds only head elements, such as a
    // lone <script> or <title>, has none: libxml2 puts them into an implied <head>).
    HtmlNode body() const;
    // body().elementsByTagName(tagName): the elements below the body in document order.
    std::vector<HtmlNode> bodyElementsByTagName(std::string_view tagName) const;

  private:
    // The state of one read() and libxml2's callbacks for it.
    class Reading;

    struct DocFree {
        void operator()(_xmlDoc* doc) const;
    };

    explicit HtmlDocument(_xmlDoc* doc) : doc_(doc) {}

    std::unique_ptr<_xmlDoc, DocFree> doc_;
};

}  // namespace platform::text
