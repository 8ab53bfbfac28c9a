// The Python input: a module with imports, a class with docstrings,
// methods with loops, strings of every prefix, numbers of every kind,
// comments and now and then a string continued over lines.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kPythonTemplate = R"py(# module_{N}.py: one module of the generated project
import os
from collections import namedtuple as nt_{N}

LIMIT_{N} = 0x1F + 0777 + 1.5e-3 + 2j

class Worker{N}(object):
    """Worker {N} keeps a value and a name,
    and counts how often the value changed."""

    def __init__(self, name, value=0):
        self.name = name
        self._value = value
        self.changes = 0

    def update(self, value):
        '''Sets the value; returns True when it changed.'''
        if value == self._value or value is None:
            return False  # nothing changed
        self._value = min(max(value, -LIMIT_{N}), LIMIT_{N})
        self.changes += 1
        return True

def compute_{N}(data, sep='\n'):
    total = 0
    for i, item in enumerate(data):
        if item % 3 == 0 and sep != "\t":
            total += item << 2
        elif item >= 100 or item <= -100:
            total -= item // 7
        else:
            total ^= item
    text = r"sum of \"worker {N}\" is ready" + u'\u00e9'
    message = "a long message that goes on \
over two lines for {N}"
    return total if total > 0 else len(text) + len(message)

)py";

const TBenchInputRegistrar kPythonInput("Python", kPythonTemplate);

}  // namespace
}  // namespace vor::bench
