/*
 * Builds a record of twelve separately allocated character strings and tears it down again.
 * Creation allocates the record and passes it to the initializer, which composes temporary source
 * strings, allocates every set at its final size and only then copies the characters in. One table
 * of member pointers drives allocation, filling, rollback and destruction, so its order must match
 * that of the source texts.
 */
#include "basekit/dictionnary.h"

#include <cstdlib>

#include "basekit/internal/diag.h"
#include "basekit/str.h"

namespace {

constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz";
constexpr char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDigits[] = "0123456789";
constexpr char kHexLetters[] = "ABCDEF";

// The sets in the order they are built and released.
t_1Dc* t_dictionnary::*const kOrder[] = {
    &t_dictionnary::numeric,       &t_dictionnary::alpha,         &t_dictionnary::ALPHA,
    &t_dictionnary::Alpha,         &t_dictionnary::alpha_numeric, &t_dictionnary::ALPHA_numeric,
    &t_dictionnary::Alpha_numeric, &t_dictionnary::hexa_alpha,    &t_dictionnary::hexa_numeric,
    &t_dictionnary::hexa,          &t_dictionnary::ascii,         &t_dictionnary::asciie,
};
constexpr int kSets = sizeof kOrder / sizeof kOrder[0];
constexpr int kTextSets = kSets - 2;  // the last two are the code tables

// The composed sources of the combined sets.
enum { kAlpha, kAlphaNum, kALPHANum, kAlphaAllNum, kHexNum, kHexa, kSources };

// Composes every source, stopping at the first that cannot be made.
bool compose(char* (&src)[kSources]) {
  // Order matters: the fourth and sixth steps read strings made by the first and fifth. A failure
  // short-circuits the rest, leaving their slots null as the caller set them, which lets release
  // run on a partial result.
  return (src[kAlpha] = str_concat_const(kLower, kUpper)) != nullptr &&
         (src[kAlphaNum] = str_concat_const(kLower, kDigits)) != nullptr &&
         (src[kALPHANum] = str_concat_const(kUpper, kDigits)) != nullptr &&
         (src[kAlphaAllNum] = str_concat_const(src[kAlpha], kDigits)) != nullptr &&
         (src[kHexNum] = str_copy(kDigits)) != nullptr &&
         (src[kHexa] = str_concat_const(kHexLetters, src[kHexNum])) != nullptr;
}

void release(char* (&src)[kSources]) {
  for (char* s : src)
    if (s != nullptr) deallocate_1D_c(s);
}

}  // namespace

extern "C" t_dictionnary* dictionnary_create(void) {
  t_dictionnary* d = static_cast<t_dictionnary*>(std::malloc(sizeof *d));
  if (d == nullptr) {
    basekit::internal::log_errno("dictionnary::dictionnary_create -> %s\n");
    return nullptr;
  }
  // No cleanup is needed here on failure, since the initializer has then already freed the record.
  return dictionnary_initialize(d);
}

extern "C" t_dictionnary* dictionnary_initialize(t_dictionnary* d) {
  char* src[kSources] = {};
  const bool composed = compose(src);
  char ascii[128];
  char asciie[256];
  for (int k = 0; k < 256; ++k) {
    if (k < 128) ascii[k] = static_cast<char>(k);
    asciie[k] = static_cast<char>(k);
  }

  if (d == nullptr) {
    basekit::internal::log_errno("dictionnary::dictionnary_initialize -> %s\n");
    release(src);
    return nullptr;
  }
  if (!composed) {
    release(src);
    std::free(d);
    return nullptr;
  }

  // Entry i is the text for kOrder[i], where hexa_alpha precedes hexa_numeric, unlike in the
  // struct. Some entries borrow from src, so src must outlive the filling loop.
  const char* const text[kTextSets] = {
      kDigits,           kLower,      kUpper,       src[kAlpha], src[kAlphaNum], src[kALPHANum],
      src[kAlphaAllNum], kHexLetters, src[kHexNum], src[kHexa]};
  for (int i = 0; i < kSets; ++i) {
    // Room is the characters plus a terminator: ten digits give 11, the 128 codes give 129.
    const uint64_t x = i < kTextSets ? str_length(text[i]) + 1 : (i == kTextSets ? 129 : 257);
    t_1Dc* set = d->*kOrder[i] = create_1D_c(x);
    if (set == nullptr || set->da == nullptr) {
      // Starts at i, as that set may exist without its array; later fields are still uninitialized
      // and must not be read.
      for (int j = i; j >= 0; --j)
        if (d->*kOrder[j] != nullptr) destroy_1D_c(d->*kOrder[j]);
      release(src);
      std::free(d);
      return nullptr;
    }
  }

  for (int i = 0; i < kTextSets; ++i) strda_replace(d->*kOrder[i], text[i]);
  // The length is passed explicitly because code 0 comes first and would end a terminated string
  // at once.
  strda_replace_tab(d->ascii, ascii, sizeof ascii);
  strda_replace_tab(d->asciie, asciie, sizeof asciie);
  release(src);
  return d;
}

extern "C" void dictionnary_destroy(t_dictionnary* d) {
  if (d == nullptr) {
    basekit::internal::log_errno("dictionnary::dictionnary_destroy -> %s\n");
    return;
  }
  for (t_1Dc* t_dictionnary::*member : kOrder)
    if (d->*member != nullptr) destroy_1D_c(d->*member);
  std::free(d);
}
