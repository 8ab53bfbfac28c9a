#pragma once
// Large pages for large blocks of memory. The first touch of every small
// (4 KiB) page of a fresh block costs a trap into the system, and on a
// virtual machine a great deal more than writing the page: a text of
// megabytes read into fresh memory spends most of its time there. A large
// page (2 MiB) takes one such touch for 512 small ones. Everything here is a
// hint: where the system has no large pages, memory stays as it was.

#include <cstddef>

namespace vor {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks for large pages for the whole small pages that [data, data + size)
// lies in (a block of at least one large page only). A range of a larger
// mapping gets them only for the 2 MiB runs that lie wholly inside it.
void AskForLargePages(void* data, std::size_t size);

// Makes the whole pages of [data, data + size) present and writable in one
// call (a block of at least kPresentInOneCallBytes only): memory about to be
// filled whole then takes no trap per page. A hint like the rest: where the
// system cannot, the pages come on first touch as before.
inline constexpr std::size_t kPresentInOneCallBytes = std::size_t{64} << 10;
void MakePagesPresent(void* data, std::size_t size);

// bytes rounded up to whole large pages.
std::size_t LargePageRounded(std::size_t bytes);

// A fresh mapping of `length` zero bytes (whole large pages) that starts on
// a large-page boundary and asks for large pages; nullptr when the system
// has no such memory to give.
void* MapLargePages(std::size_t length);

}  // namespace vor
