/*
 * Runs a file-to-file job in chunks: each step reads one chunk, passes it through the codec's
 * Transform and writes the result to a partial file beside the target. A short read marks the end
 * of the source, upon which End supplies the remaining output and Commit renames the partial file
 * over the target. Errors go through Fail, which records the text, marks the job done and removes
 * the partial file, so a failed job cannot be resumed.
 */
#include "engine/compression/FileTask.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/platform/Files.hpp"

namespace Engine::Gzip {

namespace {
std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}
std::string SystemError() {
    return std::strerror(errno);
}
}  // namespace

FileTask::FileTask(std::filesystem::path source, std::filesystem::path target,
                   std::size_t chunkSize)
    : m_Source(std::move(source)),
      m_Target(std::move(target)),
      m_Partial(m_Target.string() + ".part"),
      m_ChunkSize(chunkSize) {}

// The codec in the derived class is already destroyed here, so the cleanup uses only this class's
// own members.
FileTask::~FileTask() {
    CloseAndDiscard();
}

bool FileTask::Start() {
    if (m_Started) {
        return !Failed();
    }
    m_Started = true;
    // A codec that failed in its constructor is reported here, since a virtual call from this
    // class's constructor could not reach it.
    if (!CodecError().empty()) {
        Fail(CodecError());
        return false;
    }
    // With an empty buffer no read could ever count as short, and Run would loop forever.
    if (m_ChunkSize == 0) {
        Fail("gzip file task for " + Quoted(m_Source) + ": the chunk size must not be 0");
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_Source, error)) {
        Fail("cannot read " + Quoted(m_Source) + ": no such file");
        return false;
    }
    m_BytesTotal = std::filesystem::file_size(m_Source, error);
    if (error) {
        Fail("cannot read " + Quoted(m_Source) + ": " + error.message());
        return false;
    }
    m_In = std::fopen(m_Source.c_str(), "rb");
    if (m_In == nullptr) {
        Fail("cannot read " + Quoted(m_Source) + ": " + SystemError());
        return false;
    }
    // Nothing beside the target is touched until the source has opened.
    Files::RemoveLeftovers(m_Target);
    m_Out = std::fopen(m_Partial.c_str(), "wb");
    if (m_Out == nullptr) {
        Fail("cannot write " + Quoted(m_Target) + ": " + SystemError());
        return false;
    }
    m_PartialCreated = true;
    m_Buffer.resize(m_ChunkSize);
    return true;
}

float FileTask::Step() {
    if (m_Done || !Start()) {
        return Progress();
    }
    const std::size_t count = std::fread(m_Buffer.data(), 1, m_Buffer.size(), m_In);
    if (std::ferror(m_In) != 0) {
        Fail("cannot read " + Quoted(m_Source) + ": " + SystemError());
        return Progress();
    }
    m_BytesRead += count;
    m_Output.clear();
    if (!Transform(std::span(m_Buffer.data(), count), m_Output)) {
        Fail(Quoted(m_Source) + ": " + CodecError());
        return Progress();
    }
    if (!WriteOutput(m_Output)) {
        return Progress();
    }
    // With 20480-byte chunks a 40960-byte source takes three steps: two full reads, then one of 0
    // bytes that ends the job. An empty source ends in its first step.
    if (count < m_Buffer.size()) {
        m_Output.clear();
        if (!End(m_Output)) {
            Fail(Quoted(m_Source) + ": " + CodecError());
        } else if (WriteOutput(m_Output)) {
            Commit();
        }
    }
    return Progress();
}

bool FileTask::Run() {
    while (!m_Done) {
        Step();
    }
    return !Failed();
}

float FileTask::Progress() const {
    if (m_Done && !Failed()) {
        return 1.0f;
    }
    if (m_BytesTotal == 0) {
        return 0.0f;
    }
    // The cap holds if the source grows while it is read. The share may reach 1 a step before the
    // job is done, so loops must test Done().
    const double share = static_cast<double>(m_BytesRead) / static_cast<double>(m_BytesTotal);
    return static_cast<float>(share < 1.0 ? share : 1.0);
}

bool FileTask::WriteOutput(const Bytes& output) {
    if (output.empty()) {
        return true;
    }
    const std::filesystem::path folder =
        m_Partial.has_parent_path() ? m_Partial.parent_path() : std::filesystem::path(".");
    struct statvfs disk {};
    // Ten free blocks of 4096 bytes admit 40960 bytes of output and refuse 40961. If the query
    // itself fails, the write goes ahead and reports its own errors.
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < output.size()) {
        Fail("cannot write " + Quoted(m_Target) + ": not enough free space on the disk (" +
             std::to_string(m_BytesWritten) + " bytes written, " + std::to_string(output.size()) +
             " more do not fit)");
        return false;
    }
    if (std::fwrite(output.data(), 1, output.size(), m_Out) != output.size()) {
        Fail("cannot write " + Quoted(m_Target) + ": " + SystemError());
        return false;
    }
    m_BytesWritten += output.size();
    return true;
}

bool FileTask::Commit() {
    std::fclose(m_In);
    m_In = nullptr;
    // Flushed to the disk before the rename, so a crash leaves the old target or the new one.
    const bool flushed = std::fflush(m_Out) == 0 && fsync(fileno(m_Out)) == 0;
    // Saved now because fclose may overwrite errno.
    const std::string flushError = flushed ? std::string() : SystemError();
    const bool closed = std::fclose(m_Out) == 0;
    // Cleared even when closing failed, since Fail would otherwise close the stream a second time.
    m_Out = nullptr;
    if (!flushed || !closed) {
        Fail("cannot write " + Quoted(m_Target) + ": " + (flushed ? SystemError() : flushError));
        return false;
    }
    std::error_code error;
    std::filesystem::rename(m_Partial, m_Target, error);
    if (error) {
        Fail("cannot replace " + Quoted(m_Target) + ": " + error.message());
        return false;
    }
    // The partial name no longer belongs to this job, so the destructor must not delete it.
    m_PartialCreated = false;
    m_Done = true;
    return true;
}

void FileTask::Fail(std::string error) {
    m_Error = std::move(error);
    m_Done = true;
    CloseAndDiscard();
}

void FileTask::CloseAndDiscard() {
    if (m_In != nullptr) {
        std::fclose(m_In);
        m_In = nullptr;
    }
    if (m_Out != nullptr) {
        std::fclose(m_Out);
        m_Out = nullptr;
    }
    if (m_PartialCreated) {
        m_PartialCreated = false;
        std::error_code ignored;
        std::filesystem::remove(m_Partial, ignored);
    }
}

}  // namespace Engine::Gzip
