// Building the warp mesh: the initial fan around the first usable source
// point, then each further point split into the triangle that holds it and
// the edges around it flipped until the triangulation is Delaunay again.
// Degenerate input (points on edges, collinear or co-circular points) never
// makes a flip that the circle test cannot justify, and a bound on the flips
// of one insertion ends any cycle that rounding could start.
#include "engine/warpmesh.h"

#include <cmath>
#include <initializer_list>

#include "geomkit/geocircle.h"
#include "korvane/rastheap.h"

namespace {

// One edge waiting for the circle test: edge `edge` of t, shared with m.
struct WarpMeshEdge {
  WarpTriangle* t;
  int32_t edge;
  WarpTriangle* m;
  WarpMeshEdge* next;
};

int32_t nextIndex(int32_t i) { return (i + 1) % 3; }

WarpTriangle* newTriangle() {
  return static_cast<WarpTriangle*>(heap_alloc_zeroed(1, sizeof(WarpTriangle)));
}

void setVertices(WarpTriangle* t, WarpPoint* s0, WarpPoint* s1, WarpPoint* s2, WarpPoint* d0,
                 WarpPoint* d1, WarpPoint* d2) {
  t->src[0] = s0, t->src[1] = s1, t->src[2] = s2;
  t->dst[0] = d0, t->dst[1] = d1, t->dst[2] = d2;
}

void appendTriangle(WarpMesh* mesh, WarpTriangle* t) {
  t->next = nullptr;
  if (mesh->tail)
    mesh->tail->next = t;
  else
    mesh->head = t;
  mesh->tail = t;
  ++mesh->count;
}

// Out of the list and onto the retired list; freed after the insertion.
void removeTriangle(WarpMesh* mesh, WarpTriangle* t) {
  WarpTriangle* previous = nullptr;
  for (WarpTriangle* x = mesh->head; x != t; x = x->next) previous = x;
  if (previous)
    previous->next = t->next;
  else
    mesh->head = t->next;
  if (mesh->tail == t) mesh->tail = previous;
  --mesh->count;
  t->removed = 1;
  t->next = mesh->retired;
  mesh->retired = t;
}

void freeList(WarpTriangle* t) {
  while (t) {
    WarpTriangle* next = t->next;
    heap_free(t);
    t = next;
  }
}

void freeRetired(WarpMesh* mesh) {
  freeList(mesh->retired);
  mesh->retired = nullptr;
}

// The edge of t that joins u and v, either way round; -1 when t has none.
int32_t edgeJoining(const WarpTriangle* t, const WarpPoint* u, const WarpPoint* v) {
  for (int32_t i = 0; i < 3; ++i) {
    const WarpPoint *a = t->src[i], *b = t->src[nextIndex(i)];
    if ((a == u && b == v) || (a == v && b == u)) return i;
  }
  return -1;
}

// t's neighbour across edge e becomes m, and m points back across the same edge.
void linkNeighbour(WarpTriangle* t, int32_t e, WarpTriangle* m) {
  t->nbr[e] = m;
  if (!m) return;
  const int32_t k = edgeJoining(m, t->src[e], t->src[nextIndex(e)]);
  if (k >= 0) m->nbr[k] = t;
}

// The edge the two triangles share, as an index in each; false without one.
bool sharedEdge(const WarpTriangle* n, const WarpTriangle* o, int32_t* en, int32_t* eo) {
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t k = edgeJoining(o, n->src[i], n->src[nextIndex(i)]);
    if (k >= 0) {
      *en = i;
      *eo = k;
      return true;
    }
  }
  return false;
}

// The old triangle's outer neighbour on the shared edge becomes the new one's.
void moveNeighbour(WarpTriangle* n, int32_t en, WarpTriangle* o, int32_t eo) {
  WarpTriangle* outer = o->nbr[eo];
  o->nbr[eo] = nullptr;
  linkNeighbour(n, en, outer);
}

double orientation(const WarpPoint& a, const WarpPoint& b, const WarpPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool degenerate(const WarpTriangle* t) {
  return orientation(*t->src[0], *t->src[1], *t->src[2]) == 0;
}

bool holds(const WarpTriangle* t, const WarpPoint& p) {
  for (int32_t i = 0; i < 3; ++i) {
    const WarpPoint &a = *t->src[i], &b = *t->src[nextIndex(i)];
    if ((p.y - a.y) * (b.x - p.x) > (p.x - a.x) * (b.y - p.y)) return false;
  }
  return true;
}

geoPoint asGeo(const WarpPoint* p) { return {p->x, p->y}; }

enum class Circle { Inside, NotInside, None };

// Where p lies against the circle through a, b, c: strictly inside, on or
// outside, or no circle when the three are collinear.
Circle againstCircleThrough(const WarpPoint* a, const WarpPoint* b, const WarpPoint* c,
                            const WarpPoint* p) {
  const geoPoint ga = asGeo(a), gb = asGeo(b), gc = asGeo(c), gp = asGeo(p);
  geoCircle circle;
  if (!geoCircleThrough3Points(&ga, &gb, &gc, &circle)) return Circle::None;
  return geoPointVsCircle(&circle, &gp) == 2 ? Circle::Inside : Circle::NotInside;
}

int32_t vertexIndexNotOn(const WarpTriangle* m, const WarpPoint* u, const WarpPoint* v) {
  for (int32_t i = 0; i < 3; ++i)
    if (m->src[i] != u && m->src[i] != v) return i;
  return -1;
}

// Whether edge k of t, shared with m, stays. A flat t (its new point on the
// edge, or as good as) has no circle; then the edge goes when that point lies
// strictly inside m's circle, which splits m at it. No circle either way: it
// stays.
bool edgeIsLegal(const WarpTriangle* t, int32_t k, const WarpTriangle* m) {
  const WarpPoint *u = t->src[k], *v = t->src[nextIndex(k)], *apex = t->src[(k + 2) % 3];
  const int32_t o = vertexIndexNotOn(m, u, v);
  if (o < 0) return true;
  const Circle own = againstCircleThrough(u, v, apex, m->src[o]);
  if (own != Circle::None) return own == Circle::NotInside;
  return againstCircleThrough(m->src[0], m->src[1], m->src[2], apex) != Circle::Inside;
}

bool pushEdge(WarpMeshEdge** stack, WarpTriangle* t, int32_t edge, WarpTriangle* m) {
  auto* entry = static_cast<WarpMeshEdge*>(heap_alloc_zeroed(1, sizeof(WarpMeshEdge)));
  if (!entry) return false;
  *entry = {t, edge, m, *stack};
  *stack = entry;
  return true;
}

WarpMeshEdge popEdge(WarpMeshEdge** stack) {
  WarpMeshEdge* top = *stack;
  const WarpMeshEdge entry = *top;
  *stack = top->next;
  heap_free(top);
  return entry;
}

void freeStack(WarpMeshEdge** stack) {
  while (*stack) popEdge(stack);
}

// Pushes the edges of n that have a neighbour other than its partner and do
// not touch the new point: those are the ones the flip may have spoiled.
bool pushOuterEdges(WarpMeshEdge** stack, WarpTriangle* n, const WarpTriangle* partner,
                    const WarpPoint* point) {
  for (int32_t e = 0; e < 3; ++e) {
    WarpTriangle* m = n->nbr[e];
    if (!m || m == partner || n->src[e] == point || n->src[nextIndex(e)] == point) continue;
    if (!pushEdge(stack, n, e, m)) return false;
  }
  return true;
}

// Replaces t and m, which share t's edge k, by the two triangles on the
// other diagonal of their quadrilateral.
bool flipEdge(WarpMesh* mesh, WarpMeshEdge** stack, WarpTriangle* t, int32_t k, WarpTriangle* m,
              const WarpPoint* point) {
  WarpTriangle* A = newTriangle();
  WarpTriangle* B = A ? newTriangle() : nullptr;
  if (!B) {
    heap_free(A);
    return false;
  }
  const int32_t k1 = nextIndex(k), k2 = (k + 2) % 3;
  const int32_t o = vertexIndexNotOn(m, t->src[k], t->src[k1]);
  WarpPoint *apex = t->src[k2], *apexDst = t->dst[k2];
  WarpPoint *opp = m->src[o], *oppDst = m->dst[o];
  setVertices(A, t->src[k], opp, apex, t->dst[k], oppDst, apexDst);
  setVertices(B, t->src[k1], apex, opp, t->dst[k1], apexDst, oppDst);
  A->nbr[1] = B;
  B->nbr[1] = A;
  for (WarpTriangle* n : {A, B})
    for (WarpTriangle* old : {t, m}) {
      int32_t en, eo;
      if (sharedEdge(n, old, &en, &eo)) moveNeighbour(n, en, old, eo);
    }
  removeTriangle(mesh, t);
  removeTriangle(mesh, m);
  appendTriangle(mesh, A);
  appendTriangle(mesh, B);
  return pushOuterEdges(stack, A, B, point) && pushOuterEdges(stack, B, A, point);
}

bool pointsEqual(const WarpPoint& a, const WarpPoint& b) { return a.x == b.x && a.y == b.y; }

bool isMeshVertex(const WarpMesh& mesh, const WarpPoint& p) {
  for (int32_t i = 0; i < 4; ++i)
    if (pointsEqual(mesh.corners[i], p)) return true;
  for (const WarpTriangle* t = mesh.head; t; t = t->next)
    for (const WarpPoint* v : t->src)
      if (pointsEqual(*v, p)) return true;
  return false;
}

bool finitePoint(const WarpPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool usablePair(const WarpPoint& p, const WarpPoint& q) {
  return finitePoint(p) && finitePoint(q) && p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
}

bool initMesh(WarpMesh* mesh, WarpPoint* P, WarpPoint* Q) {
  mesh->corners = static_cast<WarpPoint*>(heap_alloc_zeroed(4, sizeof(WarpPoint)));
  if (!mesh->corners) return false;
  WarpPoint* c = mesh->corners;
  c[0] = {0, 0}, c[1] = {0, 1}, c[2] = {1, 1}, c[3] = {1, 0};
  WarpPoint *c00 = &c[0], *c01 = &c[1], *c11 = &c[2], *c10 = &c[3];
  WarpTriangle* T[4];
  for (WarpTriangle*& t : T) {
    t = newTriangle();
    if (!t) return false;
    appendTriangle(mesh, t);
  }
  setVertices(T[0], c00, c01, P, c00, c01, Q);
  setVertices(T[1], c00, P, c10, c00, Q, c10);
  setVertices(T[2], c10, P, c11, c10, Q, c11);
  setVertices(T[3], c11, P, c01, c11, Q, c01);
  T[0]->nbr[1] = T[3], T[0]->nbr[2] = T[1];
  T[1]->nbr[0] = T[0], T[1]->nbr[1] = T[2];
  T[2]->nbr[0] = T[1], T[2]->nbr[1] = T[3];
  T[3]->nbr[0] = T[2], T[3]->nbr[1] = T[0];
  return true;
}

// Splits the triangle holding P into three around it and restores the
// Delaunay property by flips; false when memory ran out.
bool insertPoint(WarpMesh* mesh, WarpPoint* P, WarpPoint* Q) {
  if (!usablePair(*P, *Q) || isMeshVertex(*mesh, *P)) return true;
  WarpTriangle* b = FindWarpTriangle(*P, *mesh);
  if (!b) return true;
  WarpTriangle* N[3];
  for (WarpTriangle*& n : N) {
    n = newTriangle();
    if (!n) return false;
    appendTriangle(mesh, n);
  }
  for (int32_t j = 0; j < 3; ++j) {
    const int32_t j1 = nextIndex(j);
    setVertices(N[j], b->src[j], b->src[j1], P, b->dst[j], b->dst[j1], Q);
    N[j]->nbr[1] = N[j1];
    N[j]->nbr[2] = N[(j + 2) % 3];
  }
  WarpTriangle* outer[3] = {b->nbr[0], b->nbr[1], b->nbr[2]};
  for (int32_t j = 0; j < 3; ++j) linkNeighbour(N[j], 0, outer[j]);
  removeTriangle(mesh, b);

  WarpMeshEdge* stack = nullptr;
  bool ok = true;
  for (int32_t j = 0; j < 3 && ok; ++j)
    if (outer[j]) ok = pushEdge(&stack, N[j], 0, outer[j]);
  // Lawson's flips end after at most a few per triangle; more means rounding
  // has made two tests disagree, and the triangulation is valid as it stands.
  int64_t flipsLeft = 3 * int64_t(mesh->count) + 16;
  while (ok && stack && flipsLeft > 0) {
    const WarpMeshEdge entry = popEdge(&stack);
    WarpTriangle *t = entry.t, *m = entry.m;
    if (t->removed || m->removed || t->nbr[entry.edge] != m) continue;
    if (edgeIsLegal(t, entry.edge, m)) continue;
    --flipsLeft;
    ok = flipEdge(mesh, &stack, t, entry.edge, m, P);
  }
  freeStack(&stack);
  freeRetired(mesh);
  return ok;
}

}  // namespace

WarpTriangle* FindWarpTriangle(const WarpPoint& p, const WarpMesh& mesh) {
  // A flat triangle holds only points of its line, which a proper one
  // beside it also holds: the proper one is preferred.
  WarpTriangle* flat = nullptr;
  for (WarpTriangle* t = mesh.head; t; t = t->next) {
    if (!holds(t, p)) continue;
    if (!degenerate(t)) return t;
    if (!flat) flat = t;
  }
  return flat;
}

int32_t BuildWarpMesh(reditWarp* record, double width, double height, WarpMesh* mesh) {
  *mesh = {};
  const int32_t n = REDIT_WARP_NUMBER_OF_POINTS(record);
  if (n <= 0) return WARP_MESH_EMPTY;
  for (int32_t i = 0; i < n; ++i)
    for (WarpPoint* p : {REDIT_WARP_SOURCE_POINT(record, i), REDIT_WARP_DEST_POINT(record, i)}) {
      p->x /= width;
      p->y /= height;
    }
  auto isCorner = [](const WarpPoint& p) {
    return (p.x == 0 || p.x == 1) && (p.y == 0 || p.y == 1);
  };
  int32_t seed = 0;
  while (seed < n && (!usablePair(*REDIT_WARP_SOURCE_POINT(record, seed),
                                  *REDIT_WARP_DEST_POINT(record, seed)) ||
                      isCorner(*REDIT_WARP_SOURCE_POINT(record, seed))))
    ++seed;
  if (seed == n) return WARP_MESH_EMPTY;
  bool ok =
      initMesh(mesh, REDIT_WARP_SOURCE_POINT(record, seed), REDIT_WARP_DEST_POINT(record, seed));
  for (int32_t i = seed + 1; i < n && ok; ++i)
    ok = insertPoint(mesh, REDIT_WARP_SOURCE_POINT(record, i), REDIT_WARP_DEST_POINT(record, i));
  if (ok) return WARP_MESH_BUILT;
  FreeWarpMesh(mesh);
  return WARP_MESH_NO_MEMORY;
}

void FreeWarpMesh(WarpMesh* mesh) {
  freeList(mesh->head);
  freeRetired(mesh);
  heap_free(mesh->corners);
  *mesh = {};
}
