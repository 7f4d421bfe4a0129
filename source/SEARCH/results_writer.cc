/*
 * Picks one destination for a search's documents in the constructor, feeds it through store and
 * completes it in finish. The flag active_ opens add's path, while filter_, file_ and set_ decide
 * in that order where a document goes. finish takes the file and hit counts from the job, so the
 * caller must have set them by then. A results file makes its own listing; the caller's table is
 * listed by writeBufferListing.
 */
#include "SEARCH/results_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/best_n_filter.h"
#include "SEARCH/search_results.h"
#include "SEARCH/search_results_file.h"
#include "SEARCH/search_results_item.h"
#include "SEARCH/search_settings.h"

ResultsWriter::ResultsWriter(lxhSearchJob* job) : ResultsWriter(job, SearchSettings()) {}

ResultsWriter::ResultsWriter(lxhSearchJob* job, const SearchSettings& settings) : job_(job) {
  if (job_->resultsHandle) {
    set_ = CSearchResults::fromHandle(job_->resultsHandle);
    if (set_) active_ = 1;
  }
  if (!(job_->output.listingFlags & lxhSearchJob::kResultsInMemory)) {
    if (isBlank(job_->output.resultsName)) {
      // Stands in when the settings carry no counter; it starts at 0 on each construction, so no
      // rotation is remembered between writers.
      int16_t ownCounter = 0;
      NumberedPrivateDirPath path(kFileResults, settings.resultsCounter ? *settings.resultsCounter : ownCounter,
                                  settings.resultsToKeep);
      copyString(job_->output.resultsName, path.text(), sizeof job_->output.resultsName);
    }
    debugLogString("Creating search results output file:", job_->output.resultsName);
    file_ = std::make_unique<SearchResultsFile>();
    if (file_->create(job_->output.resultsName) != 0) {
      debugLogString("Unable to create search results file:", job_->output.resultsName);
      file_.reset();
      return;
    }
    // Without a limit there is no filter, and store writes each document straight to the file.
    if (job_->maxFilesToRetrieve > 0) {
      const int32_t keep = job_->maxFilesToRetrieve;  // copied: the record is packed
      filter_ = std::make_unique<DiskBestNFilter>(keep, file_.get());
      // With no result set, active_ is still 0 here and add ignores every document. The created
      // file stays open, so finish can still leave a readable results file without items.
      if (!filter_->ready()) {
        filter_.reset();
        return;
      }
    }
  } else if (!set_ || set_->capacity < 1) {
    // A set with capacity below 1 and no table leaves here with active_ already 1 and no filter,
    // so store appends every document to the set. With neither set nor table, active_ stays 0.
    if (!job_->resultsBuffer || job_->maxFilesToRetrieve == 0) return;
    lxhRetrievedFileTable* table = job_->resultsBuffer;  // copied: the record is packed
    filter_ = std::make_unique<MemBestNFilter>(table);
    if (!filter_->ready()) {
      filter_.reset();
      return;
    }
  } else {
    filter_ = std::make_unique<CResultsBestNFilter>(set_, job_);
  }
  active_ = 1;
}

ResultsWriter::~ResultsWriter() {
  // The disk filter was given a raw pointer to the results file, so it must go before that file is
  // closed.
  filter_.reset();
  if (file_) file_->close();
}

bool ResultsWriter::wouldStore(int32_t score) const { return active_ && (!filter_ || filter_->wouldKeep(score)); }

void ResultsWriter::store(RetrDocInfo& doc) {
  if (filter_) {
    filter_->add(doc);
  } else if (file_) {
    doc.write(*file_);
  } else if (set_) {
    doc.make(set_->appendNew(), true);  // made in place: no copy per document
  }
  // These totals cover every document handed in, also those a filter drops: ten documents scoring
  // 1 to 9 with a limit of three give a stored_ of 10 and a lowest_ of 1.
  const int32_t score = static_cast<int32_t>(doc.Score);
  if (score > highest_) highest_ = score;
  if (score < lowest_) lowest_ = score;
  ++stored_;
  hits_ += static_cast<int32_t>(doc.HitCount);
}

int ResultsWriter::finish() {
  const char* request = job_->request2 ? job_->request2 : job_->request;
  // When nothing was stored, the scores passed are the starting values, 0 and 2147483647.
  if (file_) file_->setHeader(request, job_->hitCount, job_->fileCount, highest_, lowest_);
  // The kept documents have to be in the file before it is sorted and listed below.
  if (filter_) filter_->emitBest();
  if (set_) {
    set_->request.assign(request);
    set_->fileCount = job_->fileCount;
    set_->hitCount = job_->hitCount;
  }
  if (file_ && active_ && stored_ > 0) {
    // Type 0 means undecided, so the callback is asked once; if it also answers 0, the results
    // count as unsorted. Type 1 keeps the order written.
    if (job_->sortType == 0 && job_->getSortType) job_->sortType = job_->getSortType(job_->pReportData);
    if (job_->sortType == 0) {
      unsorted_ = 1;
    } else if (job_->sortType != 1) {
      // Bit 2 is the ascending flag and the rest is the sort key: 18 becomes key 16 with flag 2.
      file_->sort(job_->sortType & ~2, job_->sortType & 2);
    }
  }
  int result = 0;
  if (file_) {
    if (job_->output.listingName[0]) {
      debugLogString("Creating listing file:", job_->output.listingName);
      if (file_->writeListing(job_->output.listingName, job_->output.listingFlags) != 0) result = -1;
    }
    file_->close();
  } else if (job_->resultsBuffer && !isBlank(job_->output.listingName)) {
    result = writeBufferListing();
  }
  return result;
}

int ResultsWriter::writeBufferListing() {
  const int32_t flags = job_->output.listingFlags;
  std::FILE* out = lx::openListing(job_->output.listingName, flags);
  if (!out) {
    lx::userChannel().postNumbered(143, job_->output.listingName);
    return -1;
  }
  debugLogString("Creating listing file from results buffer:", job_->output.listingName);
  if (flags & 0x400) {
    DateTime now;
    now.setNow();
    lx::writeListingLine(out, "* Lexhound Search Listing");
    lx::writeListingLine(out, std::string("* Search Request:   \"") + lx::engineTextToUtf8(job_->request) + "\"");
    lx::writeListingLine(out, "* Search Performed: " + lx::localDateTimeText(now));
    lx::writeListingLine(out, "* Retrieved " + std::to_string(job_->fileCount) + " documents containing " +
                                  std::to_string(job_->hitCount) + " hits");
  }
  const lxhRetrievedFileTable& table = *job_->resultsBuffer;
  for (int32_t i = 0; i < table.count; ++i) {
    const RetrievedFile* f = table.item(i);
    if (!f) continue;
    std::string line;
    // Flag 2 puts the hit count before the name and the hit positions on a line below: "    1
    // /docs/d5", then "     {6 }".
    if (flags & 2) {
      char count[24];
      std::snprintf(count, sizeof count, "%5d ", f->hitCount);
      line += count;
    }
    line += lx::listedName(f->fileName);
    lx::writeListingLine(out, line);
    if (flags & 2) {
      std::string hitsLine = "     {";
      // The second bound keeps the loop inside the record's array even if hitsListed is larger.
      for (int32_t h = 0; h < f->hitsListed && h < RetrievedFile::kMaxHits; ++h)
        hitsLine += std::to_string(f->hits[h]) + " ";
      hitsLine += "}";
      lx::writeListingLine(out, hitsLine);
    }
  }
  if (std::ferror(out) | std::fclose(out)) {
    lx::userChannel().postNumbered(143, job_->output.listingName);
    return -1;
  }
  return 0;
}
