#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace SkardenServer {

// The feedback server's folder. Each accepted upload becomes one folder
//   ROOT/YYYYMMDDTHHMMSSZ-RANDOM/fields.json     the text fields, the files' names and sizes
//   ROOT/YYYYMMDDTHHMMSSZ-RANDOM/files/NAME      each attached file as sent
// An upload is written into a hidden ".incoming-RANDOM" folder first and renamed into place
// when complete, so a refused or broken upload leaves nothing behind and a reader never sees a
// half-written one. Files, folders and the rename are flushed to the disk before Commit returns,
// so an answered upload survives a power cut.
class UploadFolder {
  public:
    // Creates the root when missing and removes incoming folders a crash left behind.
    // Throws std::runtime_error naming the folder.
    explicit UploadFolder(std::filesystem::path root);

    // One upload being received; discarded on destruction unless committed.
    class Pending {
      public:
        explicit Pending(const std::filesystem::path& root);
        ~Pending();
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;

        // Where the attached files are written while the upload is read.
        const std::filesystem::path& FilesFolder() const { return m_Files; }
        // Write fields.json and move the upload into place; returns its final folder.
        std::filesystem::path Commit(const nlohmann::json& fields);

      private:
        std::filesystem::path m_Root;
        std::filesystem::path m_Staging;
        std::filesystem::path m_Files;
        bool m_Committed = false;
    };

    const std::filesystem::path& Root() const { return m_Root; }

  private:
    std::filesystem::path m_Root;
};

}  // namespace SkardenServer
