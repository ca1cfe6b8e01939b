// Compiled by compile_fail_check.cmake: with MISUSE 0 every use is sound and
// the file compiles (reads through const handles, writes through the others);
// with MISUSE k one use writes through a const handle, which must not compile.
#include "basekit/basekit.hpp"

#ifndef MISUSE
#define MISUSE 0
#endif

double uses(basekit::descriptor<double, 1>& d1, const basekit::descriptor<double, 1>& c1,
            const basekit::descriptor<int, 2>& c2, const basekit::descriptor<float, 3>& c3,
            basekit::word& w, const basekit::word& cw, basekit::array<int, 2>& a2,
            const basekit::bits& cb, const basekit::array<int, 2>& ca2,
            const basekit::array<short, 3>& ca3, const basekit::text& ct, const basekit::bytes& cy,
            const basekit::held_text& ch, const basekit::duration& cd) {
#if MISUSE == 0
  d1->da[0] = 1;
  d1->x = 1;
  d1(0) = 2;
  w->v[0] = 1;
  for (auto r : a2.rows()) r[0] = 1;
  return c1->da[0] + c1(0) + c2->da[0][0] + c2(0, 0) + c3->da[0][0][0] + cw->v[0] + cb.view()[0] +
         ca2(0, 0) + (*ca3.rows().begin())[0] + *ct.begin() + cy.data()[0] + ch->da[0] + *cd->yea +
         static_cast<double>(c1->x + cw->l);
#elif MISUSE == 1
  c1->da[0] = 1;
#elif MISUSE == 2
  c1->x = 1;
#elif MISUSE == 3
  c2->da[0][0] = 1;
#elif MISUSE == 4
  c3->da[0][0][0] = 1;
#elif MISUSE == 5
  c1(0) = 1;
#elif MISUSE == 6
  cw->v[0] = 1;
#elif MISUSE == 7
  cb.view()[0] = 1;
#elif MISUSE == 8
  ca2(0, 0) = 1;
#elif MISUSE == 9
  (*ca3.rows().begin())[0] = 1;
#elif MISUSE == 10
  *ct.begin() = 'x';
#elif MISUSE == 11
  cy.data()[0] = 'x';
#elif MISUSE == 12
  ch->da[0] = 'x';
#elif MISUSE == 13
  *cd->yea = 1;
#endif
  return 0;
}
