/*
 * Splits JavaScript into tokens and builds fold blocks on the way. ScanToken continues an open
 * block comment or dispatches on the byte at the scan position; range_ carries the open comment
 * from line to line, while strings do not set it. Folding links two places: KeywordFound opens a
 * block at the word "function", and BraceProc opens one at '{' and closes blocks at '}'. The
 * function's block thus lies around the block of its body, and the brace that ends the body has to
 * close both.
 */
#include "highlight/languages/jscript_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The tag of the word that opens a function's fold block.
constexpr int32_t kFunctionWord = 1;

}  // namespace

// Built once, on the first call, and then shared. The comparison is by byte because the lists hold
// words that differ in case alone and belong to different kinds: "function" is reserved and
// "Function" is not, and likewise "float" and "Float".
const TVorKeywordTable& TVorJScriptHighlighter::Keywords() {
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByByte);
        // Added on its own because it needs a tag: KeywordFound tells it from the other reserved
        // words by kFunctionWord.
        t.Add(jstkKey, {"function"}, kFunctionWord);
        t.Add(jstkKey,
              {"abstract", "async", "await", "boolean", "break", "byte", "callee", "case", "catch", "char",
              "class", "const", "constructor", "continue", "debugger", "default", "delete", "do", "double",
              "else", "enum", "export", "extends", "false", "final", "finally", "float", "for",
              "goto", "if", "implements", "import", "in", "instanceof", "int", "interface", "long", "NaN",
              "native", "new", "null", "package", "private", "protected", "prototype", "public", "return",
              "short", "start", "static", "super", "switch", "synchronized", "this", "throw", "throws",
              "transient", "true", "try", "typeof", "var", "void", "while", "with"});
        t.Add(jstkNonReservedKey,
              {"abs", "acos", "action", "alert", "align", "alinkColor", "All", "all", "Anchor", "anchor",
              "anchors", "appCodeName", "Applet", "applets", "appName", "appVersion", "Area", "Arguments",
              "arguments", "Array", "asin", "atan", "atan2", "back", "background", "bgColor", "big", "blink",
              "blur", "body", "bold", "Boolean", "border", "bottom", "Button", "call", "caller",
              "captureEvents", "ceil", "charAt", "charCodeAt", "Checkbox", "checked", "clear", "clearInterval",
              "clearTimeout", "click", "close", "closed", "color", "complete", "concat", "confirm", "cookie",
              "cos", "current", "Date", "defaultChecked", "defaultSelected", "defaultStatus", "defaultValue",
              "description", "display", "document", "domain", "E", "elements", "Embed", "embeds",
              "enabledPlugin", "encoding", "escape", "eval", "event", "exp", "fgColor", "filename",
              "FileUpload", "find", "fixed", "Float", "floor", "focus", "fontcolor", "fontsize", "Form",
              "form", "forms", "forward", "Frame", "frames", "fromCharCode", "Function", "getDate", "getDay",
              "getElementById", "getFullYear", "getHours", "getMilliseconds", "getMinutes", "getMonth",
              "getSeconds", "getTime", "getTimezoneOffset", "getUTCDate", "getUTCDay", "getUTCFullYear",
              "getUTCHours", "getUTCMilliseconds", "getUTCMinutes", "getUTCMonth", "getUTCSeconds", "getYear",
              "Global", "go", "handleEvent", "hash", "height", "Hidden", "History", "history", "home", "host",
              "hostname", "href", "hspace", "Image", "images", "index", "indexOf", "Infinity", "innerHeight",
              "innerWidth", "input", "isFinite", "isNaN", "italics", "java", "javaEnabled", "join",
              "lastIndexOf", "lastModified", "Layer", "layers", "left", "length", "Link", "link", "linkColor",
              "links", "LN10", "LN2", "Location", "location", "locationbar", "log", "LOG10E", "LOG2E", "logon",
              "lowsrc", "match", "Math", "max", "MAX_VALUE", "menubar", "method", "MimeType", "mimeTypes",
              "min", "MIN_VALUE", "moveBy", "moveTo", "name", "Navigator", "navigator", "NEGATIVE_INFINITY",
              "netscape", "next", "Null", "Number", "Object", "open", "opener", "Option", "options",
              "outerHeight", "outerWidth", "Packages", "pageX", "pageXOffset", "pageY", "pageYOffset",
              "parent", "parse", "parseFloat", "parseInt", "Password", "pathname", "personalbar", "PI",
              "platform", "Plugin", "plugins", "port", "POSITIVE_INFINITY", "pow", "previous", "print",
              "prompt", "protocol", "Radio", "random", "referrer", "refresh", "RegExp", "releaseEvents",
              "reload", "replace", "Reset", "reset", "resizeBy", "resizeTo", "reverse", "right", "round",
              "routeEvent", "screen", "scroll", "scrollbars", "scrollBy", "scrollTo", "search", "Select",
              "select", "selected", "selectedIndex", "self", "setDate", "setFullYear", "setHours",
              "setInterval", "setMilliseconds", "setMinutes", "setMonth", "setSeconds", "setTime",
              "setTimeout", "setUTCDate", "setUTCFullYear", "setUTCHours", "setUTCMilliseconds",
              "setUTCMinutes", "setUTCMonth", "setUTCSeconds", "setYear", "sin", "slice", "small", "sort",
              "split", "sqrt", "SQRT1_2", "SQRT2", "src", "status", "statusbar", "stop", "strike", "String",
              "style", "sub", "Submit", "submit", "substr", "substring", "suffixes", "sup", "tags", "taint",
              "taintEnabled", "tan", "target", "Text", "text", "Textarea", "title", "toGMTString",
              "toLocaleString", "toLowerCase", "toolbar", "top", "toSource", "toString", "toUpperCase",
              "toUTCString", "type", "Undefined", "undefined", "unescape", "untaint", "unwatch", "URL",
              "userAgent", "UTC", "value", "valueOf", "visibility", "vlinkColor", "vspace", "watch", "width",
              "Window", "window", "write", "writeln", "zIndex"});
        // Event names match in this spelling, so "onClick" is an event while "onclick" is a plain
        // identifier.
        t.Add(jstkEvent,
              {"onAbort", "onBlur", "onChange", "onClick", "onDblClick", "onError", "onFocus", "onKeyDown",
              "onKeyPress", "onKeyUp", "onLoad", "onMouseDown", "onMouseMove", "onMouseOut", "onMouseOver",
              "onMouseUp", "onReset", "onSelect", "onSubmit", "onUnload"});
        return t;
    }();
    return table;
}

TVorJScriptHighlighter::TVorJScriptHighlighter(TVorObject* owner) : Scaffold(owner) {
    bracketAttri_ = AddLanguageAttribute(&vors_attrbrackets, "Brackets", TFontStyles{fsBold});
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    nonReservedKeyAttri_ = AddLanguageAttribute(&vors_attrnonreservedkeyword, "Non-reserved keyword");
    eventAttri_ = AddLanguageAttribute(&vors_attrevent, "Event");
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    SetAttributesOnChange(NotifyChangeMethod());

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_},
                          {dakKeyword, keyAttri_}, {dakString, stringAttri_}, {dakWhitespace, spaceAttri_},
                          {dakSymbol, symbolAttri_}});
    SetKindAttributes({{jstkComment, commentAttri_}, {jstkIdentifier, identifierAttri_}, {jstkKey, keyAttri_},
                       {jstkNumber, numberAttri_}, {jstkSpace, spaceAttri_}, {jstkString, stringAttri_},
                       {jstkSymbol, symbolAttri_}, {jstkBracket, bracketAttri_}, {jstkUnknown, identifierAttri_},
                       {jstkNonReservedKey, nonReservedKeyAttri_}, {jstkEvent, eventAttri_}});

    // The result is not needed here: the call builds the shared table now instead of in the middle
    // of the first scan that meets a word.
    Keywords();
    SetStandardHandlers();
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorJScriptHighlighter::IdentProc);
    SetHandlersWhere(IsAsciiDigit, &TVorJScriptHighlighter::NumberProc);
    SetHandlers("\"'", &TVorJScriptHighlighter::StringProc);
    SetHandler('/', &TVorJScriptHighlighter::SlashProc);
    SetHandlers("{}", &TVorJScriptHighlighter::BraceProc);
    // Only these pairs join; "==", "<=", ">>" and the like stay single bytes.
    AddSingleSymbols(jstkSymbol, "!(),:;<=>?[]~&|+-*%.");
    // '/' and "/=" are absent because SlashProc handles them along with the comment openers.
    AddOperators(jstkSymbol, {"&&", "&=", "||", "|=", "++", "+=", "--", "-=", "->", "*=", "%=", "..."});
    FinishHandlers();

    range_ = jsrsUnknown;
}

// The sample holds a loop inside a function, which gives nested fold blocks, and also an event
// name, non-reserved words and a number with an exponent.
std::string TVorJScriptHighlighter::GetSampleSource() const {
    return "/* Shopping cart */\n"
           "function total(items, rate)\n"
           "{\n"
           "  var sum = 0;\n"
           "  for (var i = 0; i < items.length; i++) {\n"
           "    sum += items[i].price * 1.5e2;\n"
           "  }\n"
           "  window.status = 'Total: ' + Math.round(sum * rate);\n"
           "  return sum; // done\n"
           "}\n"
           "form.onSubmit = total;\n";
}

// ---------------------------------------------------------------------------
// Scanning

void TVorJScriptHighlighter::ScanToken() {
    // Inside a comment, quotes, braces and words must not reach their handlers, or they would
    // start strings and open fold blocks.
    if (range_ != jsrsComment) {
        DispatchByte();
        return;
    }
    // CommentRestProc steps before it tests for the line's end, so the terminating 0 has to be
    // caught here. range_ is not reset, so the next line starts inside the comment.
    if (Cur() == 0) {
        NullProc();
        return;
    }
    tokenKind_ = jstkComment;
    CommentRestProc();
}

void TVorJScriptHighlighter::CommentRestProc() {
    for (;;) {
        if (Cur() == '*' && At(run_ + 1) == '/') {
            run_ += 2;
            range_ = jsrsUnknown;
            return;
        }
        ++run_;
        if (IsLineStop(Cur())) return;
    }
}

// Of the words in the table, "function" alone carries this tag, so other keywords open no block.
// The block stays open until BraceProc closes it.
void TVorJScriptHighlighter::KeywordFound(const TVorKeywordTable::Entry& entry) {
    // The scan position is at the word's end here, so the node covers it.
    if (entry.Tag == kFunctionWord) StartCodeFoldBlock(jfbFunction, true);
}

void TVorJScriptHighlighter::IdentProc() { ScanWord(Keywords(), jstkIdentifier); }

void TVorJScriptHighlighter::NumberProc() {
    tokenKind_ = jstkNumber;
    // Hexadecimal numbers return early, so a '.' after "0x1F" is not drawn into the number. A bare
    // "0x" is a number token of two bytes.
    if (Cur() == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        while (IsHexDigitByte(Cur())) ++run_;
        return;
    }
    TakeDecimalNumber();
}

void TVorJScriptHighlighter::StringProc() {
    tokenKind_ = jstkString;
    const uint8_t quote = Cur();
    // Three equal quotes count as one opening. Two do not: for '' the single step leads to the
    // second quote, which ends the loop at once and is taken as the closing one.
    if (At(run_ + 1) == quote && At(run_ + 2) == quote) run_ += 2;
    ++run_;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c) || c == quote) break;
        if (c == '\\') {
            // Stepping two bytes from a backslash at the line's end would pass the terminating 0,
            // so the loop stops on it and the last step takes the backslash alone.
            if (IsLineStop(At(run_ + 1))) break;
            // The escaped byte is skipped without a test, so 'a\'b' is one string of six bytes.
            run_ += 2;
            continue;
        }
        ++run_;
    }
    // The closing quote, a last backslash, or the CR or LF the string ran
    // into.
    if (Cur() != 0) ++run_;
}

void TVorJScriptHighlighter::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        tokenKind_ = jstkComment;
        // Set before the search, so that the comment stays open for the next line unless
        // CommentRestProc finds its end.
        range_ = jsrsComment;
        // The opener's '*' never closes the comment: "/*/" leaves it open.
        run_ += 2;
        if (!IsLineStop(Cur())) CommentRestProc();
    } else if (next == '/') {
        tokenKind_ = jstkComment;
        run_ += 2;
        while (!IsLineStop(Cur())) ++run_;
    } else {
        tokenKind_ = jstkSymbol;
        run_ += next == '=' ? 2 : 1;
    }
}

void TVorJScriptHighlighter::BraceProc() {
    tokenKind_ = jstkBracket;
    // Read before the step, because Cur() gives the following byte afterwards.
    const bool opening = Cur() == '{';
    // Stepping first puts the brace inside the fold node, as with the word in KeywordFound.
    ++run_;
    if (opening) {
        StartCodeFoldBlock(jfbBrace, true);
        return;
    }
    // A function's block closes with the brace that closes its body.
    EndCodeFoldBlock(true);
    // In "function f() { if (x) { } }" the open blocks are function, brace, brace. The first '}'
    // ends the inner brace and finds another brace on top, so nothing more closes; the second ends
    // the body's brace, finds the function on top and closes that too.
    if (TopCodeFoldBlockType() == jfbFunction) EndCodeFoldBlock(true);
}

namespace {

// The colours, styles and settings the program ships.
void ShipJScript(TVorJScriptHighlighter& h) {
    // Number is null here and gets its colour on the next line; brackets, identifiers, events and
    // non-reserved words are not touched.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), nullptr, h.StringAttri(), h.SymbolAttri());
    ShipAttribute(h.NumberAttri(), kShippedLightBlue);
}

}  // namespace

// The descriptor is a static constant, so the returned reference stays valid while the program
// runs. Filter is null here, which leaves ClassFilter as the one filter text.
const TVorLanguageDescriptor& TVorJScriptHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorJScriptHighlighter>,
        .ClassFilter = "Javascript Files (*.js)|*.js",
        .Component = "VorJScriptHighlighter",
        .Filter = nullptr,
        .Command = "actHighlighterJavaScript",
        .Caption = "JavaScript-Dateien",
        .CommentStart = "//",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorJScriptHighlighter, ShipJScript>,
    };
    return kLanguage;
}

}  // namespace vor
