// The CSS input: a style sheet of media blocks, selectors with pseudo
// classes, declarations with units, colours, negative values, strings and
// comments.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kCssTemplate = R"css(/* Section {N}: cards and their parts */
@import url("theme-{N}.css");

.card-{N}, .card-{N} > .title, #panel-{N} a:hover {
    display: flex;
    margin: -5px 0 1.5em 2px;
    padding: 0.25em 1em;
    color: #1a2b3c;
    background-color: #fff;
    font-family: 'Open Sans', "Helvetica Neue", sans-serif;
    border-bottom-left-radius: 4px;
    transition: opacity 200ms ease-in;
    width: 50%;
}

@media screen and (max-width: 800px) {
    .card-{N} ul li:first-child { font-size: 12pt; line-height: 1.2; }
}

.card-{N} [data-state="open"] ~ .body {
    transform: rotate(45deg);  /* turned */
    z-index: 10;
    text-shadow: 1px 1px 2px #000;
}

)css";

const TBenchInputRegistrar kCssInput("Cascading style sheets", kCssTemplate);

}  // namespace
}  // namespace vor::bench
