// The HTML input: a page with a DOCTYPE, head and body, nested lists and
// tables, attributes quoted and unquoted, entities, comments over lines,
// void tags, a CDATA section and a server block.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kHTMLTemplate = R"html(<!DOCTYPE html>
<html lang="de">
<head>
  <meta charset="utf-8">
  <title>Katalog {N} &ndash; &Uuml;bersicht</title>
  <link rel=stylesheet href="style{N}.css">
</head>
<body class="catalog" id=page{N}>
<!-- Seite {N}: erzeugt aus dem Katalog,
     bitte nicht von Hand &auml;ndern -->
<div class="header">
  <h1>Katalog {N}</h1>
  <p>Preise in &euro; &amp; inklusive MwSt.<br>
     Stand: <time datetime="2026-01-01">1. Januar</time></p>
</div>
<table border=1 cellpadding="4">
  <tr><th>Artikel</th><th>Menge</th><th>Preis</th></tr>
  <tr><td>Schraube&nbsp;M{N}</td><td align=right>100</td><td>1,50&nbsp;&euro;</td></tr>
  <tr><td>Mutter &lt;M{N}&gt;</td><td align=right>250</td><td>0,75&nbsp;&euro;</td></tr>
</table>
<ul>
  <li><a href="artikel{N}.html" title="Artikel {N}">Details</a></li>
  <li><img src="bild{N}.png" alt="Bild {N}" width=64 height=64/></li>
  <li>Lieferung in 3&ndash;5 Tagen</li>
</ul>
<% Response.Write("Besucher " & {N}) %>
<script type="text/javascript"><![CDATA[ var seite = {N}; ]]></script>
</body>
</html>
)html";

const TBenchInputRegistrar kHTMLInput("HTML document", kHTMLTemplate);

}  // namespace
}  // namespace vor::bench
