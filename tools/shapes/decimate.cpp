// Quadric-error decimation: edges collapse cheapest first, where the cost is how far the merged
// vertex lies from the planes of the faces it stands for (area-weighted, in metres), plus a
// charge for merging across a colour border. Vertices on a colour border stay put (their
// neighbours come to them, and two of them merge into one), so a border keeps its line. A collapse is refused when it would pinch the
// surface (the two ends share neighbours besides the edge's two opposite corners), leave a
// vertex with fewer than three neighbours, or turn a face over, so a closed manifold mesh stays
// closed and manifold.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "tools/shapes/shapes.h"

namespace shapes {
namespace {

// A symmetric 4 x 4 quadric in ten numbers, and the area it was gathered over.
struct Quadric {
  double a[10] = {};
  double area = 0.0;

  static Quadric FromPlane(glm::dvec3 n, double d, double weight) {
    Quadric q;
    const double p[4] = {n.x, n.y, n.z, d};
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      for (int j = i; j < 4; ++j) q.a[k++] = p[i] * p[j] * weight;
    }
    q.area = weight;
    return q;
  }
  Quadric& operator+=(const Quadric& other) {
    for (int i = 0; i < 10; ++i) a[i] += other.a[i];
    area += other.area;
    return *this;
  }
  // Sum of weighted squared distances of p to the planes.
  double Error(glm::dvec3 p) const {
    const double x = p.x, y = p.y, z = p.z;
    return a[0] * x * x + 2 * a[1] * x * y + 2 * a[2] * x * z + 2 * a[3] * x + a[4] * y * y + 2 * a[5] * y * z +
           2 * a[6] * y + a[7] * z * z + 2 * a[8] * z + a[9];
  }
  // The point of least error, when the planes pin one down.
  bool Optimum(glm::dvec3& p) const {
    const glm::dmat3 m(a[0], a[1], a[2], a[1], a[4], a[5], a[2], a[5], a[7]);
    const double det = glm::determinant(m);
    const double scale = std::max({std::abs(a[0]), std::abs(a[4]), std::abs(a[7]), 1e-30});
    if (std::abs(det) < 1e-9 * scale * scale * scale) return false;
    p = -(glm::inverse(m) * glm::dvec3(a[3], a[6], a[8]));
    return true;
  }
};

// An edge offered for collapse, at its cost when offered; small, since the heap holds many and
// its time goes in cache misses. The stamps tell whether either end has changed since.
struct Candidate {
  float cost;
  std::uint32_t u, v;
  std::uint32_t stampU, stampV;
  bool operator>(const Candidate& other) const { return cost > other.cost; }
};

// How different two neighbours' shades (linear RGB and openness together) must be for their
// edge to count as a border: eyes on a face, a cuff on a sleeve, the shadowed crease under a
// window frame; not the gentle blend of a smooth union.
constexpr float kBorderContrast = 0.2f;

class Decimator {
 public:
  Decimator(std::vector<glm::vec3>& positions, std::vector<glm::vec4>& colors, std::vector<std::uint32_t>& indices,
            const std::function<glm::vec3(glm::vec3)>& project)
      : positions_(positions), colors_(colors), indices_(indices), project_(project) {
    const std::size_t vertices = positions.size();
    faces_.resize(indices.size() / 3);
    faceAlive_.assign(faces_.size(), true);
    vertexFaces_.resize(vertices);
    quadrics_.resize(vertices);
    stamps_.assign(vertices, 0);
    marksU_.assign(vertices, 0);
    marksV_.assign(vertices, 0);
    alive_.assign(vertices, true);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      for (int k = 0; k < 3; ++k) faces_[f][k] = indices[f * 3 + k];
      const glm::dvec3 a = positions[faces_[f][0]], b = positions[faces_[f][1]], c = positions[faces_[f][2]];
      glm::dvec3 n = glm::cross(b - a, c - a);
      const double length = glm::length(n);
      if (length > 0.0) {
        n /= length;
        const Quadric q = Quadric::FromPlane(n, -glm::dot(n, a), length * 0.5);
        for (int k = 0; k < 3; ++k) quadrics_[faces_[f][k]] += q;
      }
      for (int k = 0; k < 3; ++k) vertexFaces_[faces_[f][k]].push_back(static_cast<std::uint32_t>(f));
    }
    aliveFaces_ = static_cast<int>(faces_.size());
    // Colour borders: both ends of an edge whose colours differ clearly.
    border_.assign(vertices, false);
    if (!colors.empty()) {
      for (const auto& face : faces_) {
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t a = face[k], b = face[(k + 1) % 3];
          if (glm::length(colors[a] - colors[b]) > kBorderContrast) border_[a] = border_[b] = true;
        }
      }
    }
    std::unordered_set<std::uint64_t> seen;
    for (const auto& face : faces_) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t u = std::min(face[k], face[(k + 1) % 3]);
        const std::uint32_t v = std::max(face[k], face[(k + 1) % 3]);
        if (seen.insert((static_cast<std::uint64_t>(u) << 32) | v).second) Push(u, v);
      }
    }
  }

  void Run(int target, float tolerance) {
    Collapses(target, tolerance);
    if (aliveFaces_ > target) {
      // Pinned borders, faces that would turn steeply and collapses refused earlier that would
      // pass now can leave the mesh over its budget; the budget wins: every edge is offered
      // again with the borders free and faces allowed to turn further (never over).
      std::fill(border_.begin(), border_.end(), false);
      flipLimit_ = 0.0f;  // faces may turn further, never over
      heap_ = {};
      for (std::size_t f = 0; f < faces_.size(); ++f) {
        if (!faceAlive_[f]) continue;
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t a = faces_[f][k], b = faces_[f][(k + 1) % 3];
          if (a < b) Push(a, b);
        }
      }
      Collapses(target, tolerance);
    }
    Compact();
  }

 private:
  void Collapses(int target, float tolerance) {
    while (!heap_.empty() && aliveFaces_ > 4) {
      const Candidate best = heap_.top();
      if (aliveFaces_ <= target && best.cost > tolerance) break;
      heap_.pop();
      if (!alive_[best.u] || !alive_[best.v] || stamps_[best.u] != best.stampU || stamps_[best.v] != best.stampV) continue;
      Collapse(best);
    }
  }

  // How far (metres) the merged vertex strays from the surface the two ends stood for, with
  // colour borders charged as if half the edge's length of error per unit of colour change.
  void Push(std::uint32_t u, std::uint32_t v) {
    glm::vec3 position;
    heap_.push({static_cast<float>(Evaluate(u, v, position)), u, v, stamps_[u], stamps_[v]});
  }

  // The cost of collapsing u and v, and where the merged vertex goes.
  double Evaluate(std::uint32_t u, std::uint32_t v, glm::vec3& position) const {
    Quadric q = quadrics_[u];
    q += quadrics_[v];
    const glm::dvec3 pu = positions_[u], pv = positions_[v];
    const glm::dvec3 middle = (pu + pv) * 0.5;
    const double edge = glm::length(pv - pu);
    glm::dvec3 best = middle;
    double bestError = q.Error(middle);
    if (border_[u] != border_[v]) {
      // A vertex on a colour border stays where it is; the other comes to it.
      best = border_[u] ? pu : pv;
      bestError = q.Error(best);
    } else {
      glm::dvec3 optimum;
      // The optimum only when it stays near the edge: far off it is a numerical accident. Two
      // border vertices merge into one of them, so the border keeps its line.
      if (!border_[u] && q.Optimum(optimum) && glm::length(optimum - middle) < edge) {
        best = optimum;
        bestError = q.Error(optimum);
      } else if (border_[u]) {
        bestError = std::numeric_limits<double>::max();
      }
      for (const glm::dvec3& end : {pu, pv}) {
        const double error = q.Error(end);
        if (error < bestError) {
          best = end;
          bestError = error;
        }
      }
    }
    const double area = std::max(q.area, 1e-30);
    double cost = std::sqrt(std::max(bestError, 0.0) / area);
    if (!colors_.empty()) cost += 0.5 * glm::length(colors_[u] - colors_[v]) * edge;
    position = glm::vec3(best);
    return cost;
  }

  // The vertex's neighbours, each once; marks them with a fresh stamp in `marks`.
  void Neighbours(std::uint32_t vertex, std::vector<std::uint32_t>& out, std::vector<std::uint32_t>& marks,
                  std::uint32_t& stamp) {
    out.clear();
    ++stamp;
    for (const std::uint32_t f : vertexFaces_[vertex]) {
      if (!faceAlive_[f]) continue;
      for (const std::uint32_t w : faces_[f]) {
        if (w != vertex && marks[w] != stamp) {
          marks[w] = stamp;
          out.push_back(w);
        }
      }
    }
  }

  bool FacesTurnOver(std::uint32_t moved, std::uint32_t other, glm::vec3 to) const {
    for (const std::uint32_t f : vertexFaces_[moved]) {
      if (!faceAlive_[f]) continue;
      const auto& face = faces_[f];
      if (face[0] == other || face[1] == other || face[2] == other) continue;  // goes away
      glm::vec3 corners[3] = {positions_[face[0]], positions_[face[1]], positions_[face[2]]};
      const glm::vec3 before = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
      for (auto& corner : corners) {
        if (&corner - corners == (face[0] == moved ? 0 : face[1] == moved ? 1 : 2)) corner = to;
      }
      const glm::vec3 after = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
      const float lengths = glm::length(before) * glm::length(after);
      if (lengths <= 0.0f || glm::dot(before, after) < flipLimit_ * lengths) return true;
    }
    return false;
  }

  void Collapse(const Candidate& candidate) {
    const std::uint32_t u = candidate.u, v = candidate.v;
    Neighbours(u, neighboursU_, marksU_, stampU_);
    Neighbours(v, neighboursV_, marksV_, stampV_);
    // The edge's own two faces, and no other shared neighbour.
    int shared = 0;
    for (const std::uint32_t w : neighboursV_) {
      if (w != u && marksU_[w] == stampU_) ++shared;
    }
    if (shared != 2) return;
    if (neighboursU_.size() + neighboursV_.size() - 4 < 3) return;
    glm::vec3 to;
    Evaluate(u, v, to);
    if (project_) to = project_(to);
    if (FacesTurnOver(u, v, to) || FacesTurnOver(v, u, to)) return;

    for (const std::uint32_t f : vertexFaces_[v]) {
      if (!faceAlive_[f]) continue;
      auto& face = faces_[f];
      if (face[0] == u || face[1] == u || face[2] == u) {
        faceAlive_[f] = false;
        --aliveFaces_;
        continue;
      }
      for (auto& corner : face) {
        if (corner == v) corner = u;
      }
      vertexFaces_[u].push_back(f);
    }
    const bool keepV = border_[u] != border_[v] ? border_[v]
                                                : glm::length(to - positions_[v]) < glm::length(to - positions_[u]);
    if (!colors_.empty() && keepV) colors_[u] = colors_[v];
    border_[u] = border_[u] || border_[v];
    positions_[u] = to;
    quadrics_[u] += quadrics_[v];
    alive_[v] = false;
    vertexFaces_[v].clear();
    ++stamps_[u];
    // Tidy u's face list, then offer its edges again at their new cost (the old offers carry
    // u's old stamp, so they are passed over).
    auto& list = vertexFaces_[u];
    list.erase(std::remove_if(list.begin(), list.end(), [&](std::uint32_t f) { return !faceAlive_[f]; }), list.end());
    Neighbours(u, neighboursU_, marksU_, stampU_);
    for (const std::uint32_t w : neighboursU_) Push(std::min(u, w), std::max(u, w));
  }

  void Compact() {
    std::vector<std::uint32_t> remap(positions_.size(), UINT32_MAX);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colors;
    indices_.clear();
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (!faceAlive_[f]) continue;
      for (const std::uint32_t corner : faces_[f]) {
        if (remap[corner] == UINT32_MAX) {
          remap[corner] = static_cast<std::uint32_t>(positions.size());
          positions.push_back(positions_[corner]);
          if (!colors_.empty()) colors.push_back(colors_[corner]);
        }
        indices_.push_back(remap[corner]);
      }
    }
    positions_ = std::move(positions);
    colors_ = std::move(colors);
  }

  std::vector<glm::vec3>& positions_;
  std::vector<glm::vec4>& colors_;
  std::vector<std::uint32_t>& indices_;
  const std::function<glm::vec3(glm::vec3)>& project_;
  std::vector<std::array<std::uint32_t, 3>> faces_;
  std::vector<bool> faceAlive_;
  std::vector<std::vector<std::uint32_t>> vertexFaces_;
  std::vector<Quadric> quadrics_;
  std::vector<std::uint32_t> stamps_;
  std::vector<bool> alive_;
  std::vector<bool> border_;  // by vertex: on a colour border
  float flipLimit_ = 0.3f;    // least cosine a face may turn through in one collapse
  int aliveFaces_ = 0;
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> heap_;
  std::vector<std::uint32_t> neighboursU_, neighboursV_;
  std::vector<std::uint32_t> marksU_, marksV_;  // by vertex: the stamp of the last listing it was in
  std::uint32_t stampU_ = 0, stampV_ = 0;
};

}  // namespace

void Decimate(std::vector<glm::vec3>& positions, std::vector<glm::vec4>& colors, std::vector<std::uint32_t>& indices,
              int targetTriangles, float tolerance, const std::function<glm::vec3(glm::vec3)>& project) {
  if (indices.size() / 3 <= 4) return;
  Decimator decimator(positions, colors, indices, project);
  decimator.Run(targetTriangles, tolerance);
}

}  // namespace shapes
