// The PHP input: a class with methods, loops over arrays, strings in both
// quotes with embedded variables, numbers, comments of all three forms, and
// a page fragment printed with echo.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kPHPTemplate = R"php(<?php
/* Catalog{N}: reads the products of one shop
   and prints them as a table. */
class Catalog{N} extends Base
{
    var $items = array();
    var $limit = 1024;

    function load($rows, $factor = 1.5e3)
    {
        foreach ($rows as $key => $row) {
            if (!isset($row['price']) || $row['price'] <= 0) {
                continue; // nothing to sell
            }
            $this->items[$key] = $row['price'] * $factor + 0x1F;
        }
        return count($this->items);
    }

    function show()
    {
        # one line per product
        echo "<table class=\"catalog{N}\">\n";
        for ($i = 0; $i < $this->limit && $i < count($this->items); $i++) {
            echo "<tr><td>$i</td><td>{$this->items[$i]}</td><td>$this->name</td></tr>\n";
        }
        echo '</table>' . "\n";
        return $i === 0 ? false : true;
    }
}

$catalog{N} = new Catalog{N}();
$catalog{N}->load($_POST['rows'], 2);
@$catalog{N}->show();
?>
)php";

const TBenchInputRegistrar kPHPInput("PHP", kPHPTemplate);

}  // namespace
}  // namespace vor::bench
