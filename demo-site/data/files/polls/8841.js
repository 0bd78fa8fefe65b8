/* Опрос «Какой iPhone вы купите в следующем году?» (poll 8841) */
(function () {
  var poll = {
    id: 8841,
    question: "Какой iPhone вы купите в следующем году?",
    answers: [
      "iPhone 18 Pro",
      "iPhone 18 Pro Max",
      "Складной iPhone",
      "Останусь на своём",
      "Перейду на другую платформу"
    ],
    votes: [1204, 986, 1533, 2210, 317]
  };
  var total = 0;
  for (var i = 0; i < poll.votes.length; i++) { total += poll.votes[i]; }
  var html = '<div class="pds-box" id="PDI_container8841" style="width:630px;">';
  html += '<div class="pds-box-outer"><div class="pds-box-inner" style="width:570px;">';
  html += '<div class="pds-question-top">' + poll.question + '</div>';
  html += '<div class="pds-answer-group">';
  for (var j = 0; j < poll.answers.length; j++) {
    var share = Math.round(poll.votes[j] * 100 / total);
    html += '<div class="pds-answer" style="width:570px;">';
    html += '<label><input type="radio" name="PDI_answer8841" value="' + j + '" /> ' + poll.answers[j] + '</label>';
    html += '<div class="pds-feedback-result" style="width:250px;"><span class="pds-feedback-per">' + share + '%</span>';
    html += '<span class="pds-feedback-bar" style="display:block;height:6px;background:#5a8dee;width:' + share + '%;"></span></div>';
    html += '</div>';
  }
  html += '</div>';
  html += '<div class="pds-vote"><a class="pds-vote-button" href="#" style="width:250px;">Голосовать</a>';
  html += ' <span class="pds-total-votes">Голосов: ' + total + '</span></div>';
  html += '</div></div></div>';
  document.write(html);
})();
