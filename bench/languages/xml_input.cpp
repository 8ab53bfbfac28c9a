// The XML input: a catalog document of nested elements with attributes,
// namespace attributes, entity references, comments, CDATA sections and
// processing instructions.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kXmlTemplate = R"xml(<?xml-stylesheet type="text/xsl" href="catalog-{N}.xsl"?>
<!-- Catalog part {N}: books and their notes -->
<section id="s{N}" xmlns:x="urn:example:{N}" x:state='open'>
  <book id="b{N}" lang="en" price="12.50">
    <title>Caf&#233; &amp; Co, volume {N}</title>
    <author first="Anna" last="Smith"/>
    <note><![CDATA[ prices < 20 & "quoted" ]]></note>
    <x:meta key='isbn' value="978-3-16-148410-{N}"/>
    <chapters count="3">
      <chapter n="1">Beginnings &lt;one&gt;</chapter>
      <chapter n="2">Middle</chapter>
      <chapter n="3">End</chapter>
    </chapters>
  </book>
</section>

)xml";

const TBenchInputRegistrar kXmlInput("XML document", kXmlTemplate);

}  // namespace
}  // namespace vor::bench
