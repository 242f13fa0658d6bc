/*
 * Carries one parsed command through to its file: the image is read into memory, Run works on the
 * bytes alone, and the disk is touched only when its result holds a new image. A FileProblem from
 * reading or replacing goes to Refuse, which makes the message and the exit status of it. After a
 * replacement the report is completed and written last, so a failure to write it gets a status of
 * its own.
 */
#include "commands.h"

#include "display_path.h"
#include "file_problem.h"
#include "image_file.h"

namespace permatool {
namespace {

// `path` as the command line named it.
int Refuse(const std::string& path, const ImageFile& file, const FileProblem& problem,
           std::ostream& err) {
    err << "permatool: " << DescribeProblem(path, file, problem) << '\n';
    return BackupAsItWas(problem) ? kNothingWritten : kPartlyReplaced;
}

// diff reads both files before it says anything: any file it cannot read is an error.
int RunDiffOnFiles(const CommandLine& line, std::ostream& out, std::ostream& err) {
    ImageFile file;
    ImageFile other;
    FileProblem problem = ReadImageFile(line.file, &file);
    if (!problem.ok()) {
        return Refuse(line.file, file, problem, err);
    }
    problem = ReadImageFile(line.other, &other);
    if (!problem.ok()) {
        return Refuse(line.other, other, problem, err);
    }
    return Print(RunDiff(line, file.bytes, other.bytes), out, err);
}

}  // namespace

int RunOnFile(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.command == Command::kDiff) {
        return RunDiffOnFiles(line, out, err);
    }
    ImageFile file;
    // The same `file` goes on to ReplaceImageFile below, so a changing command has to read it with
    // the reader meant for that.
    FileProblem problem = ChangesFile(line.command) ? ReadImageFileForChange(line.file, &file)
                                                    : ReadImageFile(line.file, &file);
    if (!problem.ok()) {
        return Refuse(line.file, file, problem, err);
    }
    Result result = Run(line, file.bytes);
    // No new image means nothing to replace: the report and status go out as Run left them.
    if (result.file.empty()) {
        return Print(result, out, err);
    }
    problem = ReplaceImageFile(&file, result.file);
    if (!problem.ok()) {
        return Refuse(line.file, file, problem, err);
    }
    // The core's last line says what changed; where the original went is for us to add.
    result.out.insert(result.out.size() - 1, "; original kept as " + ShownBackup(file));
    const std::string leftover = DescribeOtherNames(file.path, file);
    if (!leftover.empty()) {
        result.err += "permatool: " + leftover + '\n';
    }
    // A replace that is ok() can still carry strays in its error, hence this look at a problem
    // already found ok.
    const std::string strays = DescribeStrays(problem.error);
    if (!strays.empty()) {
        result.err +=
            "permatool: " + DisplayPath(file.path) + ": warning:" + strays.substr(1) + '\n';
    }
    // Flushed before the test, since a buffered write error would otherwise show only after the
    // status was chosen.
    out << result.out;
    err << result.err;
    out.flush();
    if (out) {
        return result.status;
    }
    err << "permatool: standard output: write error; " << DisplayPath(line.file)
        << " was replaced all the same, original kept as " << ShownBackup(file) << '\n';
    return kReplacedUnreported;
}

// A failed write overrides result.status with kNothingWritten, so this serves only results that
// replaced no file.
int Print(const Result& result, std::ostream& out, std::ostream& err) {
    out << result.out << std::flush;
    err << result.err;
    if (out) {
        return result.status;
    }
    err << "permatool: standard output: write error\n";
    return kNothingWritten;
}

}  // namespace permatool
