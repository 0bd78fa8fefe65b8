#pragma once

#include <string>
#include <string_view>

// HTML text utilities: character references in and out, HTML to plain text, line breaks to
// "<br />". All texts are UTF-8; ill-formed UTF-8 input reads as U+FFFD where it matters.
namespace platform::text {

// Replaces the character references of `text` by the characters they stand for:
//   named     "&name;"  every name of the HTML named-reference table ("&nbsp;" gives U+00A0);
//             the ";" is required, so "AT&T" and "?a=1&lang=ru" stay as they are;
//   decimal   "&#1058;" and hexadecimal "&#x41A;" / "&#X41a;", the ";" optional.
// Unknown names and "&" without a reference stay as written. A numeric reference to 0, to a
// surrogate or above U+10FFFF gives U+FFFD; 0x80-0x9F give the characters that browsers give
// them (Windows-1252: "&#150;" is an en dash).
std::string decodeHtmlEntities(std::string_view text);

// Escapes `text` for HTML text or a double-quoted attribute value: & < > " become "&amp;"
// "&lt;" "&gt;" "&quot;"; every other byte stays as it is.
std::string escapeHtml(std::string_view text);

// Escapes `text` so that the result is pure ASCII and safe as HTML text or attribute value:
// & < > " become "&amp;" "&lt;" "&gt;" "&quot;", ' becomes "&#39;", and every character outside
// ASCII becomes a decimal numeric reference of its code point ("Ж" -> "&#1046;"). Other ASCII
// stays. decodeHtmlEntities() turns the result back into the original text.
std::string escapeHtmlToAscii(std::string_view text);

// The text a reader sees in an HTML fragment, as one paragraph:
// - tags are dropped; comments, doctypes and the content of script and style elements too;
// - every run of white space (spaces, tabs, line breaks) becomes one space, and so does the
//   boundary of a block element ("<p>", "</div>", "<br/>", "<li>", "<td>" ...), while inline
//   tags ("<b>", "</a>", "<span>") join their neighbours directly;
// - the text is trimmed at both ends;
// - character references are decoded after white space is collapsed, so "&nbsp;" stays U+00A0
//   and "&#10;" a line feed;
// - a "<" that does not start a tag ("a < b", "<3") stays as text.
std::string htmlToPlainText(std::string_view html);

// Turns every line break ("\r\n", "\r" or "\n") into "<br />".
std::string newLinesToBr(std::string_view text);

}  // namespace platform::text
