#include "platform/text/html_document.h"

#include "platform/foundation/ascii_text.h"
#include "platform/text/utf8_codec.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <mutex>

namespace platform::text {

namespace {

// libxml2 reports through its thread's generic and structured error handlers (per thread in a
// threaded build), and the generic default prints to standard error. For the time of one parse
// both are pointed at functions that drop the report; the previous handlers come back after.
void dropGenericError(void*, const char*, ...) {}
void dropStructuredError(void*, xmlErrorPtr) {}

class SilentErrorsScope {
  public:
    SilentErrorsScope()
        : genericFunc_(xmlGenericError),
          genericContext_(xmlGenericErrorContext),
          structuredFunc_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, dropGenericError);
        xmlSetStructuredErrorFunc(nullptr, dropStructuredError);
    }
    ~SilentErrorsScope() {
        xmlSetGenericErrorFunc(genericContext_, genericFunc_);
        xmlSetStructuredErrorFunc(structuredContext_, structuredFunc_);
    }
    SilentErrorsScope(const SilentErrorsScope&) = delete;
    SilentErrorsScope& operator=(const SilentErrorsScope&) = delete;

  private:
    xmlGenericErrorFunc genericFunc_;
    void* genericContext_;
    xmlStructuredErrorFunc structuredFunc_;
    void* structuredContext_;
};

// libxml2 stops the whole parse at an element nested deeper than 256 levels, dropping the text
// there and everything after it. The tree is therefore kept at most kMaxTreeDepth elements deep:
// an element below that depth is still made, with its attributes (so an image there is found),
// but as an empty element, and its content goes to the deepest element kept. No text is lost at
// any depth, and every walk over the tree stays shallow.
constexpr int kMaxTreeDepth = 200;

// Elements opened below kMaxTreeDepth and not closed yet, for the parse running on this thread.
thread_local int flattenedOpen = 0;

void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    xmlSAX2StartElement(context, name, attributes);
    if (parser->nodeNr > kMaxTreeDepth) {
        // Made and left at once; its end tag is then skipped.
        xmlSAX2EndElement(context, name);
        ++flattenedOpen;
    }
}

void endElement(void* context, const xmlChar* name) {
    // The parser reports every start with a matching end, innermost first, so the ends of
    // flattened elements come before any end of an element kept.
    if (flattenedOpen > 0) {
        --flattenedOpen;
        return;
    }
    xmlSAX2EndElement(context, name);
}

// Owns a parser context.
struct ParserFree {
    void operator()(htmlParserCtxtPtr parser) const { htmlFreeParserCtxt(parser); }
};

void initLibxmlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Whether the bytes are UTF-8 without NUL bytes, as libxml2 wants them.
bool isCleanUtf8(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b == 0) return false;
        if (b < 0x80) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        if (utf8::next(bytes, pos) == utf8::kReplacementCharacter &&
            bytes.substr(start, pos - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

// NUL bytes dropped, ill-formed sequences replaced by U+FFFD. Without this libxml2 would stop at
// a NUL byte or switch the rest of the text to Latin-1 at the first bad byte.
std::string cleanUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes[pos] == '\0') {
            ++pos;
            continue;
        }
        utf8::append(out, utf8::next(bytes, pos));
    }
    return out;
}

const char* chars(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

std::string_view view(const xmlChar* s) {
    return s == nullptr ? std::string_view() : std::string_view(chars(s));
}

bool hasChildNodes(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
           node->type == XML_HTML_DOCUMENT_NODE;
}

// The node after `node` in document order, staying below `top`; nullptr at the end.
xmlNode* nextInSubtree(xmlNode* node, const xmlNode* top) {
    if (hasChildNodes(node) && node->children != nullptr) return node->children;
    while (node != top) {
        if (node->next != nullptr) return node->next;
        node = node->parent;
    }
    return nullptr;
}

// Calls visit(node) for every node below `top` in document order until it returns false.
template <typename Visit>
void forEachDescendant(xmlNode* top, Visit visit) {
    if (top == nullptr || !hasChildNodes(top)) return;
    for (xmlNode* node = top->children; node != nullptr; node = nextInSubtree(node, top))
        if (!visit(node)) return;
}

std::vector<HtmlNode> matchingElements(xmlNode* top, std::string_view tagName,
                                       HtmlNode (*make)(xmlNode*)) {
    std::vector<HtmlNode> found;
    forEachDescendant(top, [&](xmlNode* node) {
        if (node->type == XML_ELEMENT_NODE && ascii::equalsIgnoringCase(view(node->name), tagName))
            found.push_back(make(node));
        return true;
    });
    return found;
}

std::string attributeValue(const xmlAttr* attr) {
    std::string value;
    for (const xmlNode* part = attr->children; part != nullptr; part = part->next)
        value.append(view(part->content));
    return value;
}

}  // namespace

// ---- HtmlNode ----

bool HtmlNode::isElement() const {
    return node_ != nullptr && node_->type == XML_ELEMENT_NODE;
}

bool HtmlNode::isText() const {
    return node_ != nullptr &&
           (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE);
}

std::string_view HtmlNode::tagName() const {
    return isElement() ? view(node_->name) : std::string_view();
}

std::string_view HtmlNode::text() const {
    return isText() ? view(node_->content) : std::string_view();
}

std::optional<std::string> HtmlNode::attribute(std::string_view name) const {
    if (!isElement()) return std::nullopt;
    for (const xmlAttr* attr = node_->properties; attr != nullptr; attr = attr->next)
        if (ascii::equalsIgnoringCase(view(attr->name), name)) return attributeValue(attr);
    return std::nullopt;
}

std::vector<HtmlAttribute> HtmlNode::attributes() const {
    std::vector<HtmlAttribute> result;
    if (!isElement()) return result;
    for (const xmlAttr* attr = node_->properties; attr != nullptr; attr = attr->next)
        result.push_back({std::string(view(attr->name)), attributeValue(attr)});
    return result;
}

std::string HtmlNode::textContent() const {
    if (node_ == nullptr) return {};
    if (isText()) return std::string(text());
    std::string out;
    forEachDescendant(node_, [&](xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            out.append(view(node->content));
        return true;
    });
    return out;
}

HtmlNode HtmlNode::parent() const {
    if (node_ == nullptr || node_->parent == nullptr || node_->parent->type != XML_ELEMENT_NODE)
        return HtmlNode();
    return HtmlNode(node_->parent);
}

HtmlNode HtmlNode::firstChild() const {
    if (node_ == nullptr || !hasChildNodes(node_)) return HtmlNode();
    return HtmlNode(node_->children);
}

HtmlNode HtmlNode::nextSibling() const {
    return node_ == nullptr ? HtmlNode() : HtmlNode(node_->next);
}

std::vector<HtmlNode> HtmlNode::children() const {
    std::vector<HtmlNode> result;
    for (HtmlNode child = firstChild(); child; child = child.nextSibling()) result.push_back(child);
    return result;
}

std::vector<HtmlNode> HtmlNode::childElements() const {
    std::vector<HtmlNode> result;
    for (HtmlNode child = firstChild(); child; child = child.nextSibling())
        if (child.isElement()) result.push_back(child);
    return result;
}

std::vector<HtmlNode> HtmlNode::elementsByTagName(std::string_view tagName) const {
    if (!isElement()) return {};
    return matchingElements(node_, tagName, [](xmlNode* n) { return HtmlNode(n); });
}

// ---- HtmlDocument ----

void HtmlDocument::DocFree::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

namespace {

constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC |
                              HTML_PARSE_COMPACT;

// The bytes to hand libxml2 (`html`, or its cleaned copy in `cleaned`); nothing for a text it
// makes no document of.
std::optional<std::string_view> parserInput(std::string_view html, std::string& cleaned) {
    initLibxmlOnce();
    std::string_view input = html;
    if (!isCleanUtf8(html)) {
        cleaned = cleanUtf8(html);
        input = cleaned;
    }
    if (input.empty() || input.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    return input;
}

void freeNode(xmlNode* node) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Frees what an element holds but its last node that is not a comment: all the parser still
// asks of the tree made so far is whether that node is text, or else its name (to tell white
// space that shows from white space between blocks). The document's own nodes (a DTD among
// them) stay.
void dropAllButLast(xmlNode* element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) return;
    xmlNode* keep = element->last;
    while (keep != nullptr && keep->type == XML_COMMENT_NODE) keep = keep->prev;
    while (element->last != keep) freeNode(element->last);
    while (keep != nullptr && keep->prev != nullptr) freeNode(keep->prev);
}

void dropChildren(xmlNode* element) {
    while (element->children != nullptr) freeNode(element->children);
}

}  // namespace

std::optional<HtmlDocument> HtmlDocument::parse(std::string_view html) {
    std::string cleaned;
    const auto input = parserInput(html, cleaned);
    if (!input) return std::nullopt;

    SilentErrorsScope silence;
    std::unique_ptr<htmlParserCtxt, ParserFree> parser(htmlNewParserCtxt());
    if (!parser || parser->sax == nullptr) return std::nullopt;
    parser->sax->startElement = startElement;
    parser->sax->endElement = endElement;
    flattenedOpen = 0;
    xmlDocPtr doc = htmlCtxtReadMemory(parser.get(), input->data(), static_cast<int>(input->size()),
                                       nullptr, "UTF-8", kParseOptions);
    flattenedOpen = 0;
    if (doc == nullptr) return std::nullopt;
    return HtmlDocument(doc);
}

// The callbacks make the tree as parse() does (the parser reads it back), report it and free
// what was reported. Text is the exception: its characters are kept here, not in the tree, and
// a text node without them stands in for it, so that the parser sees the same tree.
class HtmlDocument::Reading {
  public:
    explicit Reading(HtmlReadHandler& handler) : handler_(handler) {}

    bool run(std::string_view input) {
        SilentErrorsScope silence;
        std::unique_ptr<htmlParserCtxt, ParserFree> parser(htmlNewParserCtxt());
        if (!parser || parser->sax == nullptr) return false;
        parser->sax->startElement = startElement;
        parser->sax->endElement = endElement;
        parser->sax->characters = characters;
        parser->sax->cdataBlock = cdataBlock;
        parser->sax->comment = comment;
        parser->sax->processingInstruction = processingInstruction;
        flattenedOpen = 0;
        current_ = this;
        std::unique_ptr<_xmlDoc, DocFree> doc(htmlCtxtReadMemory(parser.get(), input.data(),
                                                                 static_cast<int>(input.size()),
                                                                 nullptr, "UTF-8", kParseOptions));
        flushText();
        current_ = nullptr;
        flattenedOpen = 0;
        return doc != nullptr;
    }

  private:
    static htmlParserCtxtPtr parserOf(void* context) {
        return static_cast<htmlParserCtxtPtr>(context);
    }

    void flushText() {
        if (text_.empty()) return;
        handler_.text(text_);
        text_.clear();
    }

    static void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
        auto* parser = parserOf(context);
        current_->flushText();
        xmlNode* before = parser->node;
        xmlSAX2StartElement(context, name, attributes);
        xmlNode* element = parser->node != before ? parser->node : nullptr;
        if (element != nullptr) {
            dropAllButLast(element->parent);
            current_->handler_.startElement(HtmlNode(element));
        }
        if (parser->nodeNr > kMaxTreeDepth) {
            // Flattened, as parse() does: made and left at once, its end tag skipped.
            xmlSAX2EndElement(context, name);
            ++flattenedOpen;
            if (element != nullptr) current_->handler_.endElement(HtmlNode(element));
        }
    }

    static void endElement(void* context, const xmlChar* name) {
        if (flattenedOpen > 0) {
            --flattenedOpen;
            return;
        }
        auto* parser = parserOf(context);
        current_->flushText();
        xmlNode* element = parser->node;
        xmlSAX2EndElement(context, name);
        if (element == nullptr || parser->node == element) return;
        dropChildren(element);
        current_->handler_.endElement(HtmlNode(element));
        dropAllButLast(element->parent);
    }

    static void characters(void* context, const xmlChar* text, int length) {
        xmlNode* parent = parserOf(context)->node;
        // As the tree does: text outside any element is dropped, and text after text joins it.
        if (parent == nullptr || length <= 0) return;
        if (parent->last == nullptr || parent->last->type != XML_TEXT_NODE) {
            xmlNode* standIn = xmlNewDocText(parserOf(context)->myDoc, nullptr);
            if (standIn == nullptr) return;
            xmlAddChild(parent, standIn);
            dropAllButLast(parent);
        }
        current_->text_.append(chars(text), static_cast<size_t>(length));
    }

    // Each block of a script's or a style's content is a node of its own.
    static void cdataBlock(void* context, const xmlChar* text, int length) {
        auto* parser = parserOf(context);
        current_->flushText();
        xmlSAX2CDataBlock(context, text, length);
        if (parser->node == nullptr || length <= 0) return;
        current_->handler_.text(std::string_view(chars(text), static_cast<size_t>(length)));
        dropAllButLast(parser->node);
    }

    static void comment(void* context, const xmlChar* text) {
        current_->flushText();
        xmlSAX2Comment(context, text);
        dropAllButLast(parserOf(context)->node);
    }

    static void processingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
        current_->flushText();
        xmlSAX2ProcessingInstruction(context, target, data);
        dropAllButLast(parserOf(context)->node);
    }

    static thread_local Reading* current_;

    HtmlReadHandler& handler_;
    std::string text_;  // the characters of the text node being made
};

thread_local HtmlDocument::Reading* HtmlDocument::Reading::current_ = nullptr;

bool HtmlDocument::read(std::string_view html, HtmlReadHandler& handler) {
    std::string cleaned;
    const auto input = parserInput(html, cleaned);
    if (!input) return false;
    return Reading(handler).run(*input);
}

HtmlNode HtmlDocument::root() const {
    if (!doc_) return HtmlNode();
    return HtmlNode(xmlDocGetRootElement(doc_.get()));
}

HtmlNode HtmlDocument::body() const {
    if (!doc_) return HtmlNode();
    xmlNode* body = nullptr;
    forEachDescendant(reinterpret_cast<xmlNode*>(doc_.get()), [&](xmlNode* node) {
        if (node->type == XML_ELEMENT_NODE && ascii::equalsIgnoringCase(view(node->name), "body")) {
            body = node;
            return false;
        }
        return true;
    });
    return HtmlNode(body);
}

std::vector<HtmlNode> HtmlDocument::bodyElementsByTagName(std::string_view tagName) const {
    return body().elementsByTagName(tagName);
}

}  // namespace platform::text
