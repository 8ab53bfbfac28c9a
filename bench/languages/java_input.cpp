// The Java input: a package of classes with documentation comments,
// annotations, generics, loops, strings, characters, numbers and shifts.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// Each copy is a complete source with its own package and import lines, so the generated text is a
// row of such sources in one string. The number keeps the class and constant names of the copies
// apart: copy 12 declares Widget12 and LIMIT_12. The blank line at the end separates a copy from
// the next.
constexpr std::string_view kJavaTemplate = R"java(package org.example.widgets;

import java.util.ArrayList;
import java.util.List;

/**
 * Widget{N} keeps a value and a list of names,
 * and counts how often the value changed.
 */
@SuppressWarnings("unchecked")
public final class Widget{N} extends AbstractWidget implements Comparable<Widget{N}> {
    private static final long LIMIT_{N} = 0x7FFFL;
    private final List<String> names = new ArrayList<>();
    private int value;
    private transient long changes;

    /* Builds a widget with a first name. */
    public Widget{N}(String name) {
        names.add(name);
    }

    @Override
    public int compareTo(Widget{N} other) {
        return Integer.compare(value, other.value);
    }

    public synchronized void setValue(int v) {
        if (v == value) return;  // nothing changed
        value = v >= 0 ? v : -v;
        changes++;
    }

    public static double scale(double x) {
        return x * 1.5e-3 + .25 - (LIMIT_{N} >>> 2);
    }

    protected int compute(int[] data, char sep) throws IllegalStateException {
        int sum = 0;
        for (int i = 0; i < data.length; ++i) {
            if (data[i] % 3 == 0 && sep != '\n') sum += data[i] << 2;
            else if (data[i] >= 100 || data[i] <= -100) sum -= data[i] / 7;
            else sum ^= data[i];
        }
        String text = "sum of \"widget {N}\" is " + sum;
        switch (sum & 7) {
            case 0: return text.length();
            default: break;
        }
        return sum > 0 ? sum : 42;
    }
}

)java";

// Constructing this object adds the input to the shared list during static initialization. The
// template is constexpr and views a string literal, so it is ready by then and stays valid for
// every later call that generates text.
const TBenchInputRegistrar kJavaInput("Java", kJavaTemplate);

}  // namespace
}  // namespace vor::bench
