// The shape mesher's command line: meshes shape files into mesh resources.
//
//   redhood_mesh_shapes --out GENERATED_ROOT [--stamp FILE] content/shapes/Girl.yaml ...
//
// Each model's parts become GENERATED_ROOT/resources/Meshes/<Model>/<Part>.mesh; meshes of parts
// the file no longer has are removed. The stamp file is touched when every file meshed, so the
// build redoes a model only when its file (or this tool) changed. Exit code 1 on any error, with
// the file and line named; 2 for a bad command line.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/shapes/shapes.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: redhood_mesh_shapes --out GENERATED_ROOT [--stamp FILE] SHAPE_FILE...\n");
  return 2;
}

bool MeshFile(const std::filesystem::path& file, const std::filesystem::path& out) {
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const auto model = shapes::ReadModel(file, error);
  if (!model) {
    std::fprintf(stderr, "shapes: %s\n", error.c_str());
    return false;
  }
  const std::filesystem::path folder = out / "resources" / "Meshes" / model->name;
  int total = 0;
  std::string parts;
  bool ok = true;
  std::set<std::string> written;
  shapes::MeshModel(*model, [&](const shapes::Part& part, const shapes::PartMesh& mesh) {
    if (mesh.indices.empty()) {
      std::fprintf(stderr, "shapes: %s:%d: part '%s' encloses nothing (are its shapes all subtracted?)\n",
                   model->file.c_str(), part.line, part.name.c_str());
      ok = false;
      return;
    }
    std::string writeError;
    if (!shapes::WriteMeshFile(folder / (part.name + ".mesh"), mesh, writeError)) {
      std::fprintf(stderr, "shapes: %s\n", writeError.c_str());
      ok = false;
      return;
    }
    written.insert(part.name + ".mesh");
    total += mesh.Triangles();
    parts += (parts.empty() ? "" : ", ") + part.name + " " + std::to_string(mesh.Triangles());
  });
  if (!ok) return false;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    if (entry.path().extension() == ".mesh" && !written.contains(entry.path().filename().string())) {
      std::filesystem::remove(entry.path(), code);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("shapes: %s: %d triangles in %zu parts (%s) in %.1f s\n", model->name.c_str(), total,
              model->parts.size(), parts.c_str(), seconds);
  if (total > model->triangles) {
    std::fprintf(stderr, "shapes: %s: %d triangles, over the model's budget of %d (the parts' own budgets add up to more)\n",
                 model->file.c_str(), total, model->triangles);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  std::filesystem::path stamp;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--out" || argument == "--stamp") {
      if (i + 1 >= argc) return Usage();
      (argument == "--out" ? out : stamp) = argv[++i];
    } else if (argument.starts_with("--")) {
      return Usage();
    } else {
      files.emplace_back(argument);
    }
  }
  if (out.empty() || files.empty()) return Usage();
  bool ok = true;
  for (const auto& file : files) ok = MeshFile(file, out) && ok;
  if (!ok) return 1;
  if (!stamp.empty()) {
    std::error_code code;
    std::filesystem::create_directories(stamp.parent_path(), code);
    std::ofstream(stamp, std::ios::trunc) << "meshed\n";
  }
  return 0;
}
