// The JavaScript input: a module of constructor functions with prototype
// methods, object literals, loops, strings with escapes, numbers, block and
// line comments, and browser objects with their event handlers.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kJScriptTemplate = R"js(/* Inventory{N}: keeps the stock of one store,
   counts changes and reports them to the page. */
function Inventory{N}(name, limit) {
    this.name = name;
    this.limit = limit || 1024;
    this.items = [];
    this.changes = 0;
}

Inventory{N}.prototype.add = function (item, count) {
    if (typeof item !== 'object' || item === null) {
        throw new Error("inventory {N}: \"item\" must be an object");
    }
    for (var i = 0; i < this.items.length; i++) {
        if (this.items[i].id == item.id) {
            this.items[i].count += count;
            this.changes++;
            return this.items[i];
        }
    }
    var entry = { id: item.id, count: count, price: item.price * 1.5e-2 + 0x1F };
    this.items.push(entry);
    return entry;
};

Inventory{N}.prototype.total = function () {
    var sum = 0.0; // running total
    this.items.forEach(function (e) { sum += e.count * e.price; });
    return Math.round(sum * 100) / 100;
};

window.onLoad = function () {
    var store = new Inventory{N}('store {N}', 500);
    document.getElementById("total{N}").value = store.total().toString();
    setTimeout(function () { alert('ready\t{N}'); }, 250);
};

)js";

const TBenchInputRegistrar kJScriptInput("Javascript", kJScriptTemplate);

}  // namespace
}  // namespace vor::bench
