// The Perl input: a package with pragmas, subroutines with loops, strings,
// numbers, special variables, word operators and comments.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// Supplies a Perl module as text and registers it at program start, so the shared benchmarks can
// scan it. The raw string passes quotes, backslashes and braces on exactly as Perl has them.
// Braces such as those in $args{name} stay as they are, since the marker is the exact text {N}.
constexpr std::string_view kPerlTemplate = R"pl(# Worker{N}.pm: one module of the generated project
package Worker{N};
use strict;
use vars qw($VERSION @ISA);

my $limit_{N} = 0x1F + 1.5e-3;

sub new {
    my ($class, %args) = @_;
    my $self = { name => $args{name} || 'worker {N}', value => 0, changes => 0 };
    return bless $self, $class;
}

sub update {
    my ($self, $value) = @_;
    return 0 if defined $value and $value == $self->{value};  # nothing changed
    $self->{value} = $value > $limit_{N} ? $limit_{N} : $value;
    $self->{changes}++;
    return 1;
}

sub compute_{N} {
    my @data = @_;
    my $total = 0;
    foreach my $item (@data) {
        if ($item % 3 == 0 && $item ne '') { $total += $item << 2; }
        elsif ($item >= 100 or $item <= -100) { $total -= int($item / 7); }
        else { $total ^= $item; }
    }
    print STDERR "sum of \"worker {N}\" is $total\n" if $ENV{DEBUG};
    open(my $fh, '<', $ARGV[0]) or die "cannot open: $!";
    return $total > 0 ? $total : scalar(@ARGV);
}

)pl";

// The name must be one the highlighter list finds, because the benchmark looks the highlighter up
// by it and throws otherwise.
const TBenchInputRegistrar kPerlInput("Perl", kPerlTemplate);

}  // namespace
}  // namespace vor::bench
